import QtQuick
import Kestrova

// A small pill of text: neutral, teal or warning.
Rectangle {
    id: chip
    property string texto
    property string icone: ""
    property string tom: "teal"   // "teal", "warn", "neutro", "escuro"

    readonly property color tinta: tom === "warn" ? Theme.warn
                                 : tom === "neutro" ? Theme.inkSuave
                                 : tom === "escuro" ? Theme.branco : Theme.teal
    // Never wider than its parent: a long text wraps inside the pill.
    property real larguraMaxima: 100000
    implicitWidth: Math.min(linha.implicitWidth + 20, larguraMaxima)
    implicitHeight: Math.max(26, linha.implicitHeight + 8)
    radius: 13
    color: tom === "warn" ? Theme.warnClaro
         : tom === "neutro" ? Theme.papelFundo
         : tom === "escuro" ? Theme.teal : Theme.tealClaro
    Accessible.role: Accessible.StaticText
    Accessible.name: texto

    Row {
        id: linha
        anchors.centerIn: parent
        spacing: 6
        Icone {
            visible: chip.icone !== ""
            nome: chip.icone
            cor: chip.tinta
            tamanho: 13
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            width: Math.min(implicitWidth, chip.larguraMaxima - 20 - (chip.icone !== "" ? 19 : 0))
            wrapMode: Text.Wrap
            text: chip.texto
            color: chip.tinta
            font.family: Theme.familia
            font.pointSize: Theme.legenda
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
