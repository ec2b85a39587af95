import QtQuick
import QtQuick.Controls.Basic
import Kestrova
import Kestrova.Models

// A multi-line editor bound by its owner. Ctrl+K still reaches the palette.
Rectangle {
    id: editor
    property alias text: area.text
    property alias rotulo: area.rotuloAcessivel
    property bool somenteLeitura: false
    signal editado(string texto)

    implicitHeight: 150
    radius: Theme.raioPequeno
    color: somenteLeitura ? Theme.papelFundo : Theme.superficie
    border.width: area.activeFocus ? 2 : 1
    border.color: area.activeFocus ? Theme.teal : Theme.line

    ScrollView {
        anchors.fill: parent
        anchors.margins: 2
        clip: true
        TextArea {
            id: area
            property string rotuloAcessivel
            Accessible.name: rotuloAcessivel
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
            background: null
            onTextChanged: if (activeFocus) editor.editado(text)
            Keys.onPressed: (evento) => {
                if (evento.key === Qt.Key_K && (evento.modifiers & Qt.ControlModifier)) {
                    Interface.paleta = !Interface.paleta
                    evento.accepted = true
                }
            }
        }
    }
}
