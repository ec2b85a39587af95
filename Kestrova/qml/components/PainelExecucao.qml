import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The current run under the flow tool's controls: what crossed the privacy
// boundary, each step with its state, and for the step awaiting approval the
// command line that would carry it out. Only a view of the workspace model;
// long texts arrive already cut and are elided here as well.
ColumnLayout {
    id: painel
    objectName: "painelExecucao"
    Layout.fillWidth: true
    spacing: 12

    readonly property var fluxo: Workspace.ferramentaFluxo
    readonly property var entrega: fluxo.entrega
    // The real run, when "Executar agentes de verdade" is on.
    readonly property var execucao: Workspace.execucao
    readonly property bool real: execucao.ativa
    readonly property var cartao: execucao.cartao

    AreaTransferenciaDoSistema {
        painel: Workspace.execucao
    }

    // A titled block of text on the paper ground, a few lines at most.
    component Bloco: Rectangle {
        property alias text: conteudo.text
        property alias linhas: conteudo.maximumLineCount
        Layout.fillWidth: true
        implicitHeight: conteudo.implicitHeight + 20
        radius: Theme.raioPequeno
        color: Theme.papelFundo
        Accessible.role: Accessible.StaticText
        Accessible.name: conteudo.text
        Texto {
            id: conteudo
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 10
            font.pointSize: Theme.pequeno
            maximumLineCount: 6
            elide: Text.ElideRight
        }
    }

    component Rotulo: Texto {
        Layout.fillWidth: true
        color: Theme.inkSuave
        font.pointSize: Theme.legenda
        font.weight: Font.DemiBold
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.line
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Icone { nome: "terminal"; cor: Theme.teal; tamanho: 18 }
        Texto {
            Layout.fillWidth: true
            text: painel.fluxo.temFluxo ? "Execução atual · " + painel.fluxo.titulo : "Execução atual"
            font.pointSize: Theme.destaque
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    Texto {
        objectName: "painelVazio"
        visible: !painel.fluxo.temFluxo
        Layout.fillWidth: true
        color: Theme.inkSuave
        text: "Nenhum fluxo aberto. Um pedido aceito por /fluxo planejar aparece aqui, passo a passo."
    }

    ColumnLayout {
        objectName: "painelFluxo"
        visible: painel.fluxo.temFluxo
        Layout.fillWidth: true
        spacing: 12

        Resultado {
            objectName: "painelAviso"
            visible: painel.fluxo.aviso !== ""
            alerta: true
            rotulo: "Aviso"
            text: painel.fluxo.aviso
        }

        Rotulo { text: "Trecho desidentificado que atravessou a fronteira" }
        Bloco {
            objectName: "painelTrecho"
            text: painel.fluxo.trecho
        }
        Texto {
            Layout.fillWidth: true
            visible: text !== ""
            color: Theme.inkSuave
            font.pointSize: Theme.legenda
            text: painel.fluxo.destino
        }

        Repeater {
            model: painel.fluxo.passos
            delegate: Rectangle {
                id: cartaoPasso
                required property int numero
                required property string titulo
                required property string agente
                required property string capacidadeRotulo
                required property string estado
                required property bool aguardando
                required property string prompt
                required property string saida
                // The row's values under one name, as the delegate reads them.
                readonly property var modelData: cartaoPasso
                readonly property bool parado: ["recusado", "cancelado", "parado"].indexOf(estado) >= 0
                Layout.fillWidth: true
                implicitHeight: colunaPasso.implicitHeight + 24
                radius: Theme.raioPequeno
                color: modelData.aguardando ? Theme.tealClaro : Theme.superficie
                border.color: modelData.aguardando ? Theme.teal : Theme.line
                border.width: 1

                ColumnLayout {
                    id: colunaPasso
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 12
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Texto {
                            Layout.fillWidth: true
                            text: cartaoPasso.modelData.numero + " · " + cartaoPasso.modelData.titulo
                            font.weight: Font.DemiBold
                        }
                        Chip { texto: cartaoPasso.modelData.agente; tom: "neutro" }
                        Chip { texto: cartaoPasso.capacidadeRotulo; tom: "neutro" }
                        Chip {
                            objectName: "estadoPasso" + cartaoPasso.modelData.numero
                            texto: cartaoPasso.modelData.estado
                            tom: cartaoPasso.modelData.aguardando ? "escuro" : cartaoPasso.parado ? "warn" : "teal"
                        }
                    }
                    Rotulo {
                        visible: cartaoPasso.modelData.prompt !== ""
                        text: "Prompt que a aprovação preenche"
                    }
                    Bloco {
                        objectName: "painelPrompt"
                        visible: cartaoPasso.modelData.prompt !== ""
                        text: cartaoPasso.modelData.prompt
                        linhas: 14
                    }
                    Rotulo {
                        visible: cartaoPasso.modelData.saida !== ""
                        text: painel.real ? "Saída do passo" : "Rascunho local"
                    }
                    Bloco {
                        visible: cartaoPasso.modelData.saida !== ""
                        text: cartaoPasso.modelData.saida
                        linhas: 3
                    }
                }
            }
        }

        // A plain column, not a layout: hidden while no step waits, it must
        // not hold back the layout around it.
        Column {
            id: entregaColuna
            objectName: "painelEntrega"
            visible: painel.entrega.passo !== undefined
            Layout.fillWidth: true
            spacing: 8

            Texto {
                width: entregaColuna.width
                font.weight: Font.DemiBold
                text: "Entrega do passo " + painel.entrega.passo + " · " + painel.entrega.agente + " · "
                      + painel.entrega.capacidadeRotulo
            }
            Chip {
                visible: painel.entrega.risco !== undefined
                texto: "risco: " + painel.entrega.riscoRotulo
                icone: "hand.raised"
                tom: painel.entrega.risco === "externalWrite" ? "warn" : "teal"
            }
            Rotulo {
                width: entregaColuna.width
                visible: painel.entrega.linhaDeComando !== undefined
                text: "Linha de comando que o executaria"
            }
            Bloco {
                objectName: "painelLinhaDeComando"
                width: entregaColuna.width
                visible: painel.entrega.linhaDeComando !== undefined
                text: painel.entrega.linhaDeComando !== undefined ? painel.entrega.linhaDeComando : ""
            }
            Texto {
                objectName: "painelGuarda"
                width: entregaColuna.width
                visible: painel.entrega.guarda !== undefined
                color: painel.entrega.guardaPermite ? Theme.tealEscuro : Theme.warn
                text: painel.entrega.guarda !== undefined ? painel.entrega.guarda : ""
            }
            Resultado {
                objectName: "painelRecusa"
                width: entregaColuna.width
                visible: painel.entrega.recusa !== undefined
                alerta: true
                rotulo: "Entrega recusada"
                text: painel.entrega.recusa !== undefined ? painel.entrega.recusa : ""
            }
            Texto {
                objectName: "painelNadaIniciado"
                visible: !painel.real
                width: entregaColuna.width
                color: Theme.inkSuave
                text: painel.entrega.recusa !== undefined
                      ? "Nada é iniciado: ao aprovar, o passo vira um rascunho local."
                      : "Nada é iniciado: ao aprovar, o passo vira um rascunho local e esta linha de comando não roda."
            }
        }

        // What a real run of the awaiting step gets, before "Aprovar passo".
        Column {
            id: cartaoSandbox
            objectName: "cartaoSandbox"
            visible: painel.real && painel.cartao.passo !== undefined
            Layout.fillWidth: true
            spacing: 6
            Texto {
                width: cartaoSandbox.width
                font.weight: Font.DemiBold
                text: "Ao aprovar, o passo " + painel.cartao.passo + " roda no sandbox de " + painel.cartao.agente
            }
            Texto {
                width: cartaoSandbox.width
                text: "Agente: " + painel.cartao.agente
            }
            Texto {
                objectName: "cartaoPasta"
                width: cartaoSandbox.width
                wrapMode: Text.WrapAnywhere
                text: "Pasta: " + painel.cartao.pasta
            }
            Texto {
                width: cartaoSandbox.width
                text: "Destino: " + painel.cartao.destino
            }
            Texto {
                objectName: "cartaoHosts"
                width: cartaoSandbox.width
                wrapMode: Text.WrapAnywhere
                text: "Hosts permitidos: " + (painel.cartao.hosts !== undefined ? painel.cartao.hosts.join(", ") : "")
            }
        }

        Flow {
            visible: painel.real && (painel.execucao.executando || painel.execucao.podeRetomar)
            Layout.fillWidth: true
            spacing: 12
            Botao {
                objectName: "cancelarPasso"
                visible: painel.execucao.executando
                icone: "xmark"
                text: "Cancelar passo"
                onClicked: painel.execucao.cancelarPasso()
            }
            Botao {
                objectName: "tentarDeNovo"
                visible: painel.execucao.podeRetomar
                icone: "arrow.right"
                text: "Tentar de novo"
                onClicked: painel.execucao.retomar()
            }
        }

        // The run's lines as they come, the last few hundred kept.
        Column {
            id: saidaReal
            objectName: "saidaAgente"
            visible: painel.real && (painel.execucao.executando || painel.execucao.linhas.count > 0
                                     || painel.execucao.avisos.length > 0)
            Layout.fillWidth: true
            spacing: 6
            Rotulo {
                width: saidaReal.width
                text: painel.execucao.descartadas > 0
                      ? "Saída do agente (" + painel.execucao.descartadas + " linhas anteriores não mostradas)"
                      : "Saída do agente"
            }
            Repeater {
                model: painel.execucao.avisos
                delegate: Texto {
                    required property string modelData
                    objectName: "avisoExecucao"
                    width: saidaReal.width
                    wrapMode: Text.WrapAnywhere
                    color: Theme.inkSuave
                    font.pointSize: Theme.pequeno
                    text: modelData
                }
            }
            Rectangle {
                width: saidaReal.width
                height: 220
                radius: Theme.raioPequeno
                color: Theme.papelFundo
                ListView {
                    id: listaLinhas
                    objectName: "linhasAgente"
                    anchors.fill: parent
                    anchors.margins: 8
                    clip: true
                    model: painel.execucao.linhas
                    boundsBehavior: Flickable.StopAtBounds
                    // A flood replaces every row many times a second: only the
                    // rows in view are made, and their items are reused.
                    cacheBuffer: 0
                    reuseItems: true
                    // Followed once per batch, when its rows are in and the
                    // oldest out: asked in the middle of that change, the view
                    // made an item for hundreds of rows (a 40 ms frame).
                    Connections {
                        target: painel.execucao.linhas
                        function onCountChanged() { listaLinhas.positionViewAtEnd() }
                    }
                    Accessible.role: Accessible.List
                    Accessible.name: "Saída do agente"
                    delegate: Text {
                        required property string texto
                        width: listaLinhas.width
                        text: texto
                        color: Theme.ink
                        font.family: "monospace"
                        font.pointSize: Theme.legenda
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 4
                        elide: Text.ElideRight
                    }
                }
            }
        }

        // What the tool wrote in its working copy, kept here and nowhere on disk.
        Column {
            id: escrito
            objectName: "escritoPeloAgente"
            visible: painel.real && (painel.execucao.arquivos.length > 0 || painel.execucao.diff !== "")
            Layout.fillWidth: true
            spacing: 6
            Rotulo {
                width: escrito.width
                text: "Arquivos que o agente criou ou mudou"
            }
            Repeater {
                model: painel.execucao.arquivos
                delegate: Texto {
                    required property var modelData
                    width: escrito.width
                    wrapMode: Text.WrapAnywhere
                    font.pointSize: Theme.pequeno
                    text: "• " + modelData.caminho + " · " + modelData.mudanca + (modelData.binario ? " · binário" : "")
                }
            }
            Rectangle {
                visible: painel.execucao.diff !== ""
                width: escrito.width
                implicitHeight: textoDiff.implicitHeight + 20
                radius: Theme.raioPequeno
                color: Theme.papelFundo
                Text {
                    id: textoDiff
                    objectName: "diffAgente"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 10
                    text: painel.execucao.diffVisivel
                    color: Theme.ink
                    font.family: "monospace"
                    font.pointSize: Theme.legenda
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 30
                    elide: Text.ElideRight
                }
            }
            Flow {
                width: escrito.width
                spacing: 12
                Botao {
                    objectName: "copiarDiff"
                    visible: painel.execucao.diff !== ""
                    icone: "doc.text"
                    text: "Copiar diff"
                    onClicked: painel.execucao.copiarDiff()
                }
                Texto {
                    objectName: "respostaCopia"
                    visible: text !== ""
                    text: painel.execucao.copia.texto
                    color: Theme.inkSuave
                }
            }
        }
    }
}
