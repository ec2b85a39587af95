import QtQuick
import QtQuick.Controls.Basic
import Kestrova

// The house button: teal and filled for the main action, outlined otherwise.
Button {
    id: botao
    property bool principal: false
    property string icone: ""

    Accessible.name: text
    focusPolicy: Qt.StrongFocus
    // Return works like Space on a focused button.
    Keys.onReturnPressed: (evento) => { if (enabled) clicked(); evento.accepted = true }
    Keys.onEnterPressed: (evento) => { if (enabled) clicked(); evento.accepted = true }
    hoverEnabled: true
    leftPadding: 18
    rightPadding: 18
    topPadding: 10
    bottomPadding: 10
    font.family: Theme.familia
    font.pointSize: Theme.corpo
    font.weight: Font.DemiBold

    contentItem: Row {
        spacing: 8
        Icone {
            visible: botao.icone !== ""
            nome: botao.icone
            cor: botao.principal ? Theme.branco : Theme.teal
            tamanho: 16
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: botao.text
            font: botao.font
            color: !botao.enabled ? Theme.inkFraco : botao.principal ? Theme.branco : Theme.teal
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        implicitHeight: 40
        radius: Theme.raioPequeno
        color: botao.principal
               ? (botao.down ? Theme.tealEscuro : botao.hovered ? Theme.tealEscuro : Theme.teal)
               : (botao.down ? Theme.tealMedio : botao.hovered ? Theme.tealClaro : Theme.superficie)
        border.width: botao.principal ? 0 : 1
        border.color: botao.visualFocus ? Theme.teal : Theme.line
        Behavior on color { ColorAnimation { duration: Theme.rapido } }
        Rectangle {
            visible: botao.visualFocus
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: Theme.transparente
            border.width: Theme.larguraFoco
            border.color: Theme.foco
        }
    }
}
