import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// A labelled one-line field. Ctrl+K still reaches the palette while typing.
ColumnLayout {
    id: campo
    property alias rotulo: legenda.text
    property alias text: entrada.text
    property alias placeholderText: entrada.placeholderText
    property alias entrada: entrada
    signal editado(string texto)
    signal confirmado()

    spacing: 6

    Text {
        id: legenda
        visible: text !== ""
        color: Theme.inkSuave
        font.family: Theme.familia
        font.pointSize: Theme.pequeno
        font.weight: Font.DemiBold
    }
    TextField {
        id: entrada
        // As a control's: the focus came from the keyboard (Tab, Shift+Tab, a
        // shortcut, Escape out of the palette or the drawer), so the outer
        // ring shows where it went; a click needs no ring.
        readonly property bool visualFocus: activeFocus && (focusReason === Qt.TabFocusReason
                                                            || focusReason === Qt.BacktabFocusReason
                                                            || focusReason === Qt.ShortcutFocusReason)
        Layout.fillWidth: true
        Accessible.name: campo.rotulo !== "" ? campo.rotulo : placeholderText
        font.family: Theme.familia
        font.pointSize: Theme.destaque
        color: Theme.ink
        placeholderTextColor: Theme.inkFraco
        selectByMouse: true
        selectionColor: Theme.tealMedio
        selectedTextColor: Theme.ink
        leftPadding: 14
        rightPadding: 14
        topPadding: 10
        bottomPadding: 10
        onTextEdited: campo.editado(text)
        onAccepted: campo.confirmado()
        Keys.onPressed: (evento) => {
            if (evento.key === Qt.Key_K && (evento.modifiers & Qt.ControlModifier)) {
                Interface.paleta = !Interface.paleta
                evento.accepted = true
            }
        }
        background: Rectangle {
            implicitHeight: 44
            radius: Theme.raioPequeno
            color: Theme.superficie
            border.width: entrada.activeFocus ? 2 : 1
            border.color: entrada.activeFocus ? Theme.teal : Theme.line
            Rectangle {
                objectName: "anelFoco"
                visible: entrada.visualFocus
                anchors.fill: parent
                anchors.margins: -3
                radius: parent.radius + 3
                color: Theme.transparente
                border.width: Theme.larguraFoco
                border.color: Theme.foco
            }
        }
    }
}
