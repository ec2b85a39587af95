import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The localhost remote: opened only with a human approval. The badge follows
// the listener; "Copiar token" hands the token to a companion through the
// clipboard without ever drawing it.
Grupo {
    id: ferramenta
    objectName: "ferramentaRemoto"
    titulo: "Remoto em localhost"
    icone: "iphone"
    readonly property var remota: Workspace.ferramentaRemota
    readonly property var painel: remota.painel

    AreaTransferenciaDoSistema {
        painel: ferramenta.painel
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Texto {
            text: "Estado da escuta"
            color: Theme.inkSuave
        }
        Chip {
            objectName: "seloRemoto"
            texto: ferramenta.painel.rotulo
            icone: ferramenta.painel.estado === "trancado" ? "lock"
                 : ferramenta.painel.estado === "desligado" ? "wifi.slash" : ""
            tom: ferramenta.painel.estado === "trancado" ? "warn"
               : ferramenta.painel.estado === "pedido" ? "escuro"
               : ferramenta.painel.estado === "escutando" ? "teal" : "neutro"
        }
        Item { Layout.fillWidth: true }
    }
    Interruptor {
        objectName: "aprovarRemoto"
        text: "Aprovo abrir o remoto só em localhost"
        checked: Workspace.aprovarRemoto
        onToggled: Workspace.aprovarRemoto = checked
    }
    Texto {
        Layout.fillWidth: true
        color: Theme.inkSuave
        text: "O token não aparece aqui, nem na URL. Oito falhas trancam o listener. Host e Origin são conferidos. Prontuário não entra neste canal."
    }
    RowLayout {
        spacing: 12
        Botao {
            principal: true
            text: "Ligar"
            onClicked: Workspace.ligarRemoto()
        }
        Botao {
            text: "Puxar pedido"
            onClicked: Workspace.puxarPedidoRemoto()
        }
        Botao {
            text: "Desligar"
            onClicked: Workspace.desligarRemoto()
        }
        Botao {
            objectName: "copiarToken"
            icone: "key"
            text: "Copiar token"
            enabled: ferramenta.painel.podeCopiarToken
            onClicked: ferramenta.painel.copiarToken()
        }
    }
    // Below the buttons, so that a longer answer moves none of them.
    Resultado {
        objectName: "statusRemoto"
        rotulo: "Remoto"
        resposta: ferramenta.remota.remoto
        passado: !ferramenta.remota.remotoAtual
        hora: ferramenta.remota.remotoHora
    }
    Resultado {
        objectName: "avisoToken"
        visible: ferramenta.painel.aviso !== ""
        rotulo: "Token"
        tipo: ferramenta.painel.avisoTipo
        text: ferramenta.painel.aviso
    }
}
