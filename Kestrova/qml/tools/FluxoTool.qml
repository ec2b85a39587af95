import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The approval-gated workflow: a command line, the explicit consent, the
// phase of the current run with its approval, the reply, and the run panel.
Grupo {
    objectName: "ferramentaFluxo"
    titulo: "Fluxo com aprovação a cada passo"
    icone: "brain"

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Campo {
            id: comando
            Layout.fillWidth: true
            rotulo: "Comando"
            entrada.objectName: "campoComando"
            text: Workspace.comando
            onEditado: (texto) => Workspace.comando = texto
            onConfirmado: Workspace.enviarComando()
        }
        Botao {
            Layout.alignment: Qt.AlignBottom
            principal: true
            text: "Enviar"
            onClicked: Workspace.enviarComando()
        }
    }

    // A request pulled from the remote is not a command: say so where it
    // landed and offer the one thing that takes it on.
    // A plain column, not a layout: hidden most of the time, it must not hold
    // back the layouts around it.
    Column {
        id: pedido
        objectName: "pedidoPuxado"
        visible: Workspace.temPedidoPuxado
        Layout.fillWidth: true
        spacing: 10
        Resultado {
            width: pedido.width
            rotulo: "Pedido remoto"
            resposta: Workspace.ferramentaRemota.remoto
        }
        Texto {
            width: pedido.width
            color: Theme.inkSuave
            text: "O campo Comando tem um pedido puxado do remoto, não um comando. “Abrir fluxo com o pedido” o envia como /fluxo planejar; ainda pede o consentimento e a aprovação de cada passo."
        }
        Botao {
            objectName: "abrirFluxoComPedido"
            icone: "arrow.right"
            text: "Abrir fluxo com o pedido"
            onClicked: Workspace.abrirFluxoComPedido()
        }
    }

    Interruptor {
        objectName: "consentimento"
        text: Workspace.declaracaoConsentimento
        checked: Workspace.autorizaTrecho
        onToggled: Workspace.autorizaTrecho = checked
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Texto { text: "Fase"; color: Theme.inkSuave; font.weight: Font.DemiBold }
        Chip {
            objectName: "chipFase"
            // A run left waiting by a later request is said to be the older one.
            texto: Workspace.ferramentaFluxo.aviso !== "" && Workspace.fase !== "sem fluxo"
                   ? "fluxo anterior · " + Workspace.fase : Workspace.fase
            // A clock only while something waits; a finished run shows a check.
            icone: Workspace.fase === "concluído" ? "checkmark"
                 : Workspace.fase === "cancelado" ? "xmark"
                 : Workspace.fase === "sem fluxo" ? "" : "clock"
            tom: Workspace.fase === "sem fluxo" ? "neutro" : Workspace.fase === "cancelado" ? "warn" : "teal"
        }
        Item { Layout.fillWidth: true }
        Botao {
            text: "Aprovar passo"
            icone: "checkmark"
            onClicked: Workspace.aprovarPasso()
        }
    }

    // Below every control: a longer reply grows downwards and moves none of them.
    Resultado {
        objectName: "resposta"
        rotulo: "Resposta"
        resposta: Workspace.ferramentaFluxo.transcricao
        linhasReservadas: 2
    }

    PainelExecucao {}
}
