import QtQuick
import QtQuick.Layouts
import Kestrova

// A read-only status or result text on a soft teal ground.
Rectangle {
    id: resultado
    property alias text: conteudo.text
    property string rotulo: "Resultado"
    property bool alerta: false

    Layout.fillWidth: true
    implicitHeight: conteudo.implicitHeight + 28
    radius: Theme.raioPequeno
    color: alerta ? Theme.warnClaro : Theme.tealClaro
    Accessible.role: Accessible.StaticText
    Accessible.name: rotulo + ": " + conteudo.text

    Texto {
        id: conteudo
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 14
        color: resultado.alerta ? Theme.warn : Theme.tealEscuro
        font.pointSize: Theme.corpo
        lineHeight: 1.3
    }
}
