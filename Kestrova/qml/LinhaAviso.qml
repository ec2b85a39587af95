import QtQuick
import Kestrova
import Kestrova.Models

// The short notice at the top of the window.
Rectangle {
    id: aviso
    readonly property bool presente: Interface.aviso !== ""
    property string ultimo: ""

    implicitWidth: texto.implicitWidth + 40
    implicitHeight: 44
    radius: 22
    color: Theme.avisoFundo
    opacity: presente ? 1 : 0
    scale: presente ? 1 : 0.96
    visible: opacity > 0
    Accessible.role: Accessible.AlertMessage
    Accessible.name: texto.text

    Behavior on opacity { NumberAnimation { duration: Theme.medio; easing.type: Easing.OutCubic } }
    Behavior on scale { NumberAnimation { duration: Theme.medio; easing.type: Easing.OutCubic } }

    Connections {
        target: Interface
        function onAvisoChanged() {
            if (Interface.aviso !== "")
                aviso.ultimo = Interface.aviso
        }
    }

    Text {
        id: texto
        anchors.centerIn: parent
        // Keeps the last text while fading out.
        text: Interface.aviso !== "" ? Interface.aviso : aviso.ultimo
        color: Theme.branco
        font.family: Theme.familia
        font.pointSize: Theme.corpo
        font.weight: Font.Medium
    }
}
