import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The private browser: every typed address is vetted before the ephemeral
// view may load it, and every request the page makes meets the block list.
Grupo {
    objectName: "ferramentaNavegador"
    titulo: "Navegador privado"
    icone: "globe"
    property alias web: web

    function abrir() {
        var endereco = Workspace.avaliarNavegacao()
        if (endereco !== "")
            web.abrir(endereco)
        else
            web.limpar()
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Campo {
            Layout.fillWidth: true
            rotulo: "Endereço"
            text: Workspace.endereco
            entrada.objectName: "campoEndereco"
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
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Botao {
            objectName: "voltar"
            text: "Voltar"
            enabled: web.vista.canGoBack
            onClicked: web.voltar()
        }
        Botao {
            objectName: "avancar"
            text: "Avançar"
            enabled: web.vista.canGoForward
            onClicked: web.avancar()
        }
        Botao {
            objectName: "recarregar"
            text: "Recarregar"
            enabled: !web.vazia && !web.carregando
            onClicked: web.recarregar()
        }
        Texto {
            objectName: "carregando"
            visible: web.carregando
            color: Theme.inkSuave
            text: "Carregando… " + web.vista.loadProgress + "%"
        }
        Item { Layout.fillWidth: true }
    }
    Resultado {
        objectName: "navegacao"
        rotulo: "Navegação"
        resposta: Workspace.navegador.navegacao
    }
    RowLayout {
        Layout.fillWidth: true
        visible: web.mensagem !== ""
        spacing: 12
        Resultado {
            alerta: true
            rotulo: "Carregamento"
            text: web.mensagem
        }
        Botao {
            objectName: "tentarDeNovo"
            visible: web.esgotado
            text: "Tentar de novo"
            onClicked: web.tentarDeNovo()
        }
    }
    NavegadorWeb {
        id: web
        Layout.fillWidth: true
        Layout.preferredHeight: 440
        onPaginaMudou: (endereco) => Workspace.endereco = endereco
        onFalhou: (motivo) => Workspace.navegador.falhaDeCarregamento(motivo)
    }
}
