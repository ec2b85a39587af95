import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The approval-gated workflow: a command line, the explicit consent, the
// phase of the current run with its approval, the reply, the clinical text
// with what refused it, and the run panel.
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

    // The clinical text of a request: written here, or left here by a request
    // the boundary refused, with what refused it marked in place. A plain
    // column like the pulled request above; its wrapped lines can grow it
    // while the layout is placing it, so the new height is handed over once
    // the layout is done.
    Column {
        id: blocoTexto
        Layout.fillWidth: true
        onImplicitHeightChanged: Qt.callLater(entregarAltura)
        function entregarAltura() { Layout.preferredHeight = implicitHeight }
        spacing: 6
        readonly property var ferramenta: Workspace.ferramentaFluxo
        readonly property bool marcado: ferramenta.marcas.length > 0

        Text {
            text: "Texto"
            color: Theme.inkSuave
            font.family: Theme.familia
            font.pointSize: Theme.pequeno
            font.weight: Font.DemiBold
        }
        Editor {
            id: editorTexto
            objectName: "editorTexto"
            width: blocoTexto.width
            implicitHeight: 140
            rotulo: "Texto"
            descricao: blocoTexto.marcado
                       ? "Trechos marcados no texto: " + blocoTexto.ferramenta.marcas.length
                         + ". A lista do que foi achado vem logo abaixo."
                       : ""
            text: blocoTexto.ferramenta.texto
            onEditado: (texto) => blocoTexto.ferramenta.texto = texto
            MarcasNoTexto {
                documento: editorTexto.area.textDocument
                trechos: blocoTexto.ferramenta.marcas
                fundo: Theme.warnClaro
                sublinhado: Theme.warn
            }
        }

        // One line per finding, each reachable by Tab and read out by a
        // screen reader; the text of the finding itself is only in the editor.
        Column {
            id: listaAchados
            objectName: "listaAchados"
            visible: blocoTexto.ferramenta.achados.count > 0
            width: blocoTexto.width
            spacing: 2
            Accessible.role: Accessible.List
            Accessible.name: "Achados que impediram o envio"
            Texto {
                width: listaAchados.width
                color: Theme.inkSuave
                text: blocoTexto.marcado ? "O que impediu o envio está marcado no texto:"
                                         : "O que impediu o envio (o texto mudou desde então):"
            }
            Repeater {
                model: blocoTexto.ferramenta.achados
                delegate: Rectangle {
                    required property int index
                    required property string rotulo
                    required property string tipo
                    required property int inicio
                    required property int fim
                    objectName: "achado" + index
                    width: listaAchados.width
                    height: linhaAchado.implicitHeight + 8
                    radius: 6
                    activeFocusOnTab: true
                    Accessible.role: Accessible.ListItem
                    Accessible.name: rotulo
                    Accessible.description: "Achado " + (index + 1) + " de " + blocoTexto.ferramenta.achados.count
                                            + " · " + tipo
                                            + (blocoTexto.marcado ? " · Enter leva ao trecho no texto" : "")
                    // Enter or Space selects the span in the editor, while the text is the one it was found in.
                    function irAoTrecho() {
                        if (!blocoTexto.marcado)
                            return
                        editorTexto.area.forceActiveFocus(Qt.OtherFocusReason)
                        editorTexto.area.select(inicio, fim)
                    }
                    Keys.onReturnPressed: irAoTrecho()
                    Keys.onEnterPressed: irAoTrecho()
                    Keys.onSpacePressed: irAoTrecho()
                    color: activeFocus ? Theme.tealClaro : Theme.transparente
                    border.width: activeFocus ? Theme.larguraFoco : 0
                    border.color: Theme.foco
                    Texto {
                        id: linhaAchado
                        x: 8
                        width: parent.width - 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: "• " + rotulo
                    }
                }
            }
        }

        Flow {
            width: blocoTexto.width
            spacing: 12
            Botao {
                objectName: "trocarAchados"
                visible: blocoTexto.marcado
                icone: "eye.slash"
                text: "Trocar achados por marcadores"
                onClicked: blocoTexto.ferramenta.trocarAchadosPorMarcadores()
            }
            Botao {
                objectName: "desfazerTroca"
                visible: blocoTexto.ferramenta.podeDesfazer
                text: "Desfazer"
                onClicked: blocoTexto.ferramenta.desfazerTroca()
            }
            Botao {
                objectName: "enviarTexto"
                icone: "arrow.right"
                text: "Abrir fluxo com o texto"
                onClicked: Workspace.enviarTexto()
            }
        }
        Texto {
            objectName: "avisoTroca"
            visible: blocoTexto.ferramenta.podeDesfazer
            width: blocoTexto.width
            color: Theme.inkSuave
            text: "Só o que foi achado foi trocado por marcadores; leia o texto antes de enviar de novo. O envio ainda pede o consentimento e a aprovação de cada passo."
        }
    }

    PainelExecucao {}
}
