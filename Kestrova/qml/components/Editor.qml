import QtQuick
import QtQuick.Controls.Basic
import Kestrova
import Kestrova.Models

// A multi-line editor bound by its owner. Tab and Shift+Tab move the focus on
// like anywhere else (a clinical note never gets a stray tab); Ctrl+Tab
// inserts one when it is really wanted. Ctrl+K still reaches the palette. A
// scroll bar shows whenever the text is longer than the box.
Rectangle {
    id: editor
    property alias text: area.text
    property alias rotulo: area.rotuloAcessivel
    // What a screen reader says after the label (for example, that parts are marked).
    property string descricao: ""
    property alias area: area
    property alias barra: barra
    property bool somenteLeitura: false
    signal editado(string texto)

    implicitHeight: 150
    radius: Theme.raioPequeno
    color: somenteLeitura ? Theme.papelFundo : Theme.superficie
    border.width: area.activeFocus ? Theme.larguraFoco : 1
    border.color: area.activeFocus ? Theme.foco : Theme.line

    // The ring of a focus the keyboard gave, outside the box as on the fields.
    Rectangle {
        objectName: "anelFoco"
        visible: area.visualFocus
        anchors.fill: parent
        anchors.margins: -3
        radius: parent.radius + 3
        color: Theme.transparente
        border.width: Theme.larguraFoco
        border.color: Theme.foco
    }

    ScrollView {
        id: rolagem
        anchors.fill: parent
        anchors.margins: 2
        clip: true
        ScrollBar.vertical: ScrollBar {
            id: barra
            parent: rolagem
            x: rolagem.width - width
            height: rolagem.height
            policy: rolagem.contentHeight > rolagem.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        TextArea {
            id: area
            property string rotuloAcessivel
            // As a control's: the focus came from the keyboard.
            readonly property bool visualFocus: activeFocus && (focusReason === Qt.TabFocusReason
                                                                || focusReason === Qt.BacktabFocusReason
                                                                || focusReason === Qt.ShortcutFocusReason)
            Accessible.name: rotuloAcessivel
            Accessible.description: editor.descricao
            readOnly: editor.somenteLeitura
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.family: Theme.familia
            font.pointSize: Theme.corpo
            color: Theme.ink
            selectByMouse: true
            selectionColor: Theme.tealMedio
            selectedTextColor: Theme.ink
            padding: 12
            // Room for the scroll bar whether it shows or not: the text never reflows under it.
            rightPadding: 12 + 10
            background: null
            onTextChanged: if (activeFocus) editor.editado(text)
            Keys.onPressed: (evento) => {
                if (evento.key === Qt.Key_K && (evento.modifiers & Qt.ControlModifier)) {
                    Interface.paleta = !Interface.paleta
                    evento.accepted = true
                } else if (evento.key === Qt.Key_Tab && (evento.modifiers & Qt.ControlModifier)) {
                    if (!readOnly)
                        insert(cursorPosition, "\t")
                    evento.accepted = true
                } else if (evento.key === Qt.Key_Tab || evento.key === Qt.Key_Backtab) {
                    var adiante = evento.key === Qt.Key_Tab && !(evento.modifiers & Qt.ShiftModifier)
                    var proximo = area.nextItemInFocusChain(adiante)
                    if (proximo)
                        proximo.forceActiveFocus(adiante ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                    evento.accepted = true
                }
            }
        }
    }
}
