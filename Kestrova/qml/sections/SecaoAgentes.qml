import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// Agents: who writes, who reviews, and the gate between every step.
Pagina {
    objectName: "secaoAgentes"

    Cabecalho {
        titulo: "Agentes"
        linha: "Cursor escreve · Copilot revisa · você aprova"
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 18
        Repeater {
            model: Interface.agentes
            delegate: Cartao {
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                Layout.fillHeight: true
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.id + ": " + modelData.papel
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 8
                    Rectangle {
                        implicitWidth: 48
                        implicitHeight: 48
                        radius: 24
                        color: modelData.cor
                        Icone {
                            anchors.centerIn: parent
                            nome: modelData.simbolo
                            cor: Theme.branco
                            tamanho: 24
                        }
                    }
                    Texto {
                        Layout.fillWidth: true
                        text: modelData.id
                        font.pointSize: Theme.subtitulo
                        font.weight: Font.DemiBold
                    }
                    Texto {
                        Layout.fillWidth: true
                        text: modelData.papel
                        color: Theme.inkSuave
                    }
                    Item { Layout.fillHeight: true }
                    RowLayout {
                        spacing: 8
                        Rectangle { implicitWidth: 8; implicitHeight: 8; radius: 4; color: Theme.inkFraco }
                        Texto { text: "status: indisponível"; color: Theme.inkFraco; font.pointSize: Theme.pequeno }
                    }
                }
            }
        }
    }

    // The real run: off at start, in memory for the window's life. What is
    // installed and whether the sandbox runs here are said before it is used.
    Cartao {
        id: real
        objectName: "cartaoExecucaoReal"
        Layout.fillWidth: true
        readonly property var execucao: Workspace.execucao
        // For the screen test: the chooser must really open on this system.
        readonly property alias escolhaPasta: escolhaPasta
        Component.onCompleted: execucao.verificarAmbiente()

        FolderDialog {
            id: escolhaPasta
            title: "Pasta do projeto para a cópia de trabalho"
            onAccepted: real.execucao.escolherPasta(selectedFolder)
        }

        ColumnLayout {
            width: parent.width
            spacing: 12
            RowLayout {
                spacing: 10
                Icone { nome: "terminal"; cor: Theme.teal; tamanho: 22 }
                Texto {
                    text: "Execução no sandbox"
                    font.pointSize: Theme.subtitulo
                    font.weight: Font.DemiBold
                }
            }
            Interruptor {
                objectName: "executarDeVerdade"
                text: "Executar agentes de verdade"
                checked: real.execucao.ativa
                onToggled: real.execucao.ativa = checked
            }
            Texto {
                Layout.fillWidth: true
                color: Theme.inkSuave
                text: real.execucao.ativa
                      ? "Ligado: ao aprovar, o passo roda a ferramenta do agente no sandbox, só com o trecho desidentificado e o prompt do passo. Cada passo ainda espera você aprovar."
                      : "Desligado: cada passo aprovado vira um rascunho local e nenhum agente é chamado."
            }
            Texto {
                objectName: "estadoSandbox"
                Layout.fillWidth: true
                color: !real.execucao.verificado ? Theme.inkSuave
                     : real.execucao.sandbox === "" ? Theme.tealEscuro : Theme.warn
                text: !real.execucao.verificado ? "Verificando o sandbox neste computador…"
                     : real.execucao.sandbox === "" ? "O sandbox (bubblewrap) pode rodar neste computador."
                     : real.execucao.sandbox
            }
            Texto {
                text: "Ferramentas no PATH"
                color: Theme.inkSuave
                font.pointSize: Theme.legenda
                font.weight: Font.DemiBold
            }
            Flow {
                objectName: "ferramentasInstaladas"
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: real.execucao.ferramentas
                    delegate: Chip {
                        required property var modelData
                        objectName: "ferramenta_" + modelData.agente
                        texto: modelData.titulo + " (" + modelData.executavel + "): "
                               + (modelData.instalada ? "instalada" : "não instalada")
                        icone: modelData.instalada ? "checkmark" : "xmark"
                        tom: modelData.instalada ? "teal" : "neutro"
                        Accessible.description: modelData.instalada ? modelData.caminho : ""
                    }
                }
            }
            Texto {
                objectName: "pastaProjeto"
                Layout.fillWidth: true
                wrapMode: Text.WrapAnywhere
                text: real.execucao.pasta === ""
                      ? "Pasta do projeto: nenhuma (a cópia de trabalho começa vazia)."
                      : "Pasta do projeto: " + real.execucao.pasta
            }
            Flow {
                Layout.fillWidth: true
                spacing: 12
                Botao {
                    objectName: "escolherPasta"
                    icone: "doc.text"
                    text: "Escolher pasta…"
                    onClicked: escolhaPasta.open()
                }
                Botao {
                    objectName: "limparPasta"
                    visible: real.execucao.pasta !== ""
                    text: "Limpar"
                    onClicked: real.execucao.limparPasta()
                }
            }
        }
    }

    // Side by side on a wide window; the timeline goes under the flow card
    // when the two would be too narrow to read.
    GridLayout {
        id: baixo
        Layout.fillWidth: true
        columns: width >= 900 ? 2 : 1
        columnSpacing: 18
        rowSpacing: 18

        Cartao {
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            Layout.alignment: Qt.AlignTop
            ColumnLayout {
                width: parent.width
                spacing: 16
                RowLayout {
                    spacing: 10
                    Icone { nome: "hand.raised"; cor: Theme.teal; tamanho: 22 }
                    Texto {
                        text: "Fluxo com portão de aprovação"
                        font.pointSize: Theme.subtitulo
                        font.weight: Font.DemiBold
                    }
                }
                Texto {
                    Layout.fillWidth: true
                    text: "Cada passo para e espera você aprovar. Nenhum CLI roda sozinho."
                    color: Theme.inkSuave
                }
                // Wraps onto a second line rather than running under the next card.
                Flow {
                    objectName: "etapas"
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: Interface.etapas
                        delegate: Row {
                            required property var modelData
                            required property int index
                            spacing: 10
                            Rectangle {
                                implicitWidth: etapa.implicitWidth + 28
                                implicitHeight: 64
                                radius: Theme.raioPequeno
                                color: Theme.tealClaro
                                Accessible.role: Accessible.StaticText
                                Accessible.name: modelData.numero + ". " + modelData.titulo + ", " + modelData.agente
                                RowLayout {
                                    id: etapa
                                    anchors.centerIn: parent
                                    spacing: 10
                                    Rectangle {
                                        implicitWidth: 28
                                        implicitHeight: 28
                                        radius: 14
                                        color: Theme.teal
                                        Text {
                                            anchors.centerIn: parent
                                            text: modelData.numero
                                            color: Theme.branco
                                            font.family: Theme.familia
                                            font.pointSize: Theme.pequeno
                                            font.weight: Font.Bold
                                        }
                                    }
                                    Column {
                                        Texto { text: modelData.titulo; font.weight: Font.DemiBold }
                                        Texto { text: modelData.agente; color: Theme.inkSuave; font.pointSize: Theme.pequeno }
                                    }
                                }
                            }
                            Icone {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: index < Interface.etapas.length - 1
                                nome: "arrow.right"
                                cor: Theme.teal
                                tamanho: 18
                            }
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: fronteira.implicitHeight + 28
                    radius: Theme.raioPequeno
                    color: Theme.paper
                    RowLayout {
                        id: fronteira
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 12
                        Icone { nome: "eye.slash"; cor: Theme.teal; tamanho: 20; Layout.alignment: Qt.AlignTop }
                        Texto {
                            Layout.fillWidth: true
                            text: "Fronteira de privacidade: só texto desidentificado, validado pelos guards e com consentimento, atravessa para os agentes."
                        }
                    }
                }
                Botao {
                    principal: true
                    icone: "arrow.right"
                    text: "Abrir fluxo"
                    onClicked: Interface.secao = "Ferramentas"
                }
            }
        }

        LinhaDoTempo {
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            Layout.alignment: Qt.AlignTop
        }
    }
}
