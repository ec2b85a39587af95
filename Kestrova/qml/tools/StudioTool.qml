import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The studio: a briefing planned into a skeleton that lives only in memory.
Grupo {
    objectName: "ferramentaStudio"
    titulo: "Studio em memória"
    icone: "chevron.left.forwardslash.chevron.right"

    Campo {
        Layout.fillWidth: true
        rotulo: "Briefing"
        text: Workspace.briefing
        onEditado: (texto) => Workspace.briefing = texto
        onConfirmado: Workspace.planejarStudio()
    }
    Botao {
        principal: true
        text: "Planejar em memória"
        onClicked: Workspace.planejarStudio()
    }
    Resultado {
        objectName: "planoStudio"
        rotulo: "Plano"
        resposta: Workspace.ferramentaStudio.studio
    }
}
