import QtQuick
import QtQuick.Controls.Basic
import Kestrova

// A switch with its label beside it; the label is its accessible name.
Switch {
    id: chave
    Accessible.name: text
    font.family: Theme.familia
    font.pointSize: Theme.corpo
    spacing: 12
    padding: 4

    indicator: Rectangle {
        implicitWidth: 46
        implicitHeight: 26
        x: chave.leftPadding
        y: parent.height / 2 - height / 2
        radius: height / 2
        color: chave.checked ? Theme.teal : Theme.line
        Behavior on color { ColorAnimation { duration: Theme.rapido } }
        // The ring sits outside the track, on the page's own ground.
        Rectangle {
            visible: chave.visualFocus
            anchors.fill: parent
            anchors.margins: -4
            radius: height / 2
            color: Theme.transparente
            border.width: Theme.larguraFoco
            border.color: Theme.foco
        }
        Rectangle {
            x: chave.checked ? parent.width - width - 3 : 3
            y: 3
            width: 20
            height: 20
            radius: 10
            color: Theme.superficie
            Behavior on x { NumberAnimation { duration: Theme.rapido; easing.type: Easing.OutCubic } }
        }
    }
    contentItem: Text {
        text: chave.text
        font: chave.font
        color: Theme.ink
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        leftPadding: chave.indicator.width + chave.spacing
    }
}
