import QtQuick
import Kestrova

// One of our monochrome icons, drawn in a theme colour.
Item {
    id: icone
    property string nome
    property color cor: Theme.ink
    property int tamanho: 18

    implicitWidth: tamanho
    implicitHeight: tamanho
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        source: icone.nome === "" ? "" : Theme.icone(icone.nome, icone.cor)
        sourceSize: Qt.size(icone.tamanho * 3, icone.tamanho * 3)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
}
