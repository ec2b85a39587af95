import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The approval-gated workflow: a command line, the explicit consent, the
// reply and the phase of the current run, with the run panel below.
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

    Resultado {
        rotulo: "Resposta"
        text: Workspace.transcricao
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Texto { text: "Fase"; color: Theme.inkSuave; font.weight: Font.DemiBold }
        Chip {
            texto: Workspace.fase
            icone: "clock"
            tom: Workspace.fase === "sem fluxo" ? "neutro" : "teal"
        }
        Item { Layout.fillWidth: true }
        Botao {
            text: "Aprovar passo"
            icone: "checkmark"
            onClicked: Workspace.aprovarPasso()
        }
    }

    PainelExecucao {}
}
