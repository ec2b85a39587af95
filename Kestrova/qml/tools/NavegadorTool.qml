import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The private browser: every address is vetted before the ephemeral view
// may load it.
Grupo {
    objectName: "ferramentaNavegador"
    titulo: "Navegador privado"
    icone: "globe"
    property alias web: web

    function abrir() {
        var endereco = Workspace.avaliarNavegacao()
        if (endereco !== "")
            web.abrir(endereco)
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Campo {
            Layout.fillWidth: true
            rotulo: "Endereço"
            text: Workspace.endereco
            entrada.inputMethodHints: Qt.ImhUrlCharactersOnly
            onEditado: (texto) => Workspace.endereco = texto
            onConfirmado: abrir()
        }
        Botao {
            objectName: "abrir"
            Layout.alignment: Qt.AlignBottom
            principal: true
            text: "Abrir"
            onClicked: abrir()
        }
    }
    Resultado {
        rotulo: "Navegação"
        text: Workspace.navegacao
    }
    Resultado {
        visible: web.mensagem !== ""
        alerta: true
        rotulo: "Carregamento"
        text: web.mensagem
    }
    NavegadorWeb {
        id: web
        Layout.fillWidth: true
        Layout.preferredHeight: 440
    }
}
