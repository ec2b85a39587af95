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

    Interruptor {
        Layout.fillWidth: true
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
            texto: Workspace.fase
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
        text: Workspace.transcricao
        tipo: Workspace.transcricaoTipo
        linhasReservadas: 2
    }

    PainelExecucao {}
}
