import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The clinical tools: weight-based dose, structural note audit,
// de-identification and the read-only MV line.
GridLayout {
    objectName: "ferramentaClinico"
    columns: 2
    columnSpacing: 18
    rowSpacing: 18

    Grupo {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        Layout.alignment: Qt.AlignTop
        titulo: "Dose por peso — aritmética, sem escolha de fármaco"
        icone: "number"

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Campo {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                rotulo: "Peso kg"
                text: Workspace.peso
                entrada.inputMethodHints: Qt.ImhFormattedNumbersOnly
                onEditado: (texto) => Workspace.peso = texto
                onConfirmado: Workspace.calcularDose()
            }
            Campo {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                rotulo: "mg/kg"
                text: Workspace.dosePorKg
                entrada.inputMethodHints: Qt.ImhFormattedNumbersOnly
                onEditado: (texto) => Workspace.dosePorKg = texto
                onConfirmado: Workspace.calcularDose()
            }
            Campo {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                rotulo: "Teto mg"
                text: Workspace.doseMaxima
                entrada.inputMethodHints: Qt.ImhFormattedNumbersOnly
                onEditado: (texto) => Workspace.doseMaxima = texto
                onConfirmado: Workspace.calcularDose()
            }
        }
        Botao {
            principal: true
            text: "Calcular"
            onClicked: Workspace.calcularDose()
        }
        Resultado {
            objectName: "resultadoDose"
            rotulo: "Resultado da dose"
            resposta: Workspace.clinico.resultadoDose
            linhasReservadas: 2
        }
        Resultado {
            objectName: "detalheDose"
            visible: text !== ""
            rotulo: "Sobre os números"
            resposta: Workspace.clinico.detalheDose
        }
    }

    Grupo {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        Layout.alignment: Qt.AlignTop
        titulo: "Nota estrutural"
        icone: "doc.text"

        Editor {
            objectName: "editorNota"
            Layout.fillWidth: true
            implicitHeight: 168
            rotulo: "Nota clínica"
            text: Workspace.nota
            onEditado: (texto) => Workspace.nota = texto
        }
        Botao {
            text: "Auditar estrutura"
            onClicked: Workspace.auditarNota()
        }
        Resultado {
            visible: text !== ""
            rotulo: "Achados da auditoria"
            resposta: Workspace.clinico.auditoriaNota
        }
    }

    Grupo {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        Layout.alignment: Qt.AlignTop
        titulo: "Desidentificar antes de qualquer agente"
        icone: "eye.slash"

        Editor {
            Layout.fillWidth: true
            implicitHeight: 120
            rotulo: "Texto bruto"
            text: Workspace.textoBruto
            onEditado: (texto) => Workspace.textoBruto = texto
        }
        Botao {
            text: "Desidentificar"
            onClicked: Workspace.desidentificar()
        }
        Resultado {
            objectName: "textoLimpo"
            visible: text !== ""
            rotulo: "Texto desidentificado"
            resposta: Workspace.clinico.textoLimpo
        }
    }

    Grupo {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        Layout.alignment: Qt.AlignTop
        titulo: "MV"
        icone: "lock"

        Flow {
            Layout.fillWidth: true
            spacing: 12
            Botao {
                text: "Ler estrutura (mock)"
                onClicked: Workspace.lerMV()
            }
            Botao {
                text: "Tentar escrever"
                icone: "lock"
                onClicked: Workspace.tentarEscreverMV()
            }
        }
        Resultado {
            rotulo: "MV"
            resposta: Workspace.clinico.mvMensagem
            linhasReservadas: 2
        }
    }
}
