import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The localhost remote: opened only with a human approval.
Grupo {
    objectName: "ferramentaRemoto"
    titulo: "Remoto em localhost"
    icone: "iphone"

    Interruptor {
        Layout.fillWidth: true
        text: "Aprovo abrir o remoto só em localhost"
        checked: Workspace.aprovarRemoto
        onToggled: Workspace.aprovarRemoto = checked
    }
    Texto {
        Layout.fillWidth: true
        color: Theme.inkSuave
        text: "O token não aparece aqui, nem na URL. Oito falhas trancam o listener. Host e Origin são conferidos. Prontuário não entra neste canal."
    }
    Resultado {
        rotulo: "Remoto"
        text: Workspace.remoto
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
    }
}
