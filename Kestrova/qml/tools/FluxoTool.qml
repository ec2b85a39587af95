import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova.Models

ColumnLayout {
    spacing: 12

    TextField {
        id: campoComando
        Layout.fillWidth: true
        placeholderText: "Comando"
        Accessible.name: "Comando"
        text: Workspace.comando
        onTextEdited: Workspace.comando = text
        onAccepted: Workspace.enviarComando()
    }
    Button {
        text: "Enviar"
        Accessible.name: "Enviar"
        onClicked: Workspace.enviarComando()
    }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: Workspace.transcricao
    }
    Item { Layout.fillHeight: true }
}
