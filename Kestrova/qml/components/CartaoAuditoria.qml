import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The audit trail of this session on the security screen: the chain's state,
// the count, the manifest hash of the whole list (copyable) and the events,
// newest first. A view of the workspace model's panel; it never holds a copy.
Cartao {
    id: cartao
    objectName: "auditoria"
    readonly property var painel: Workspace.painelAuditoria
    property bool copiado: false
    // The widest digit of the rows' type: the cell of each digit of a time.
    readonly property real larguraDigito: {
        var maior = 0
        for (var d = 0; d <= 9; ++d)
            maior = Math.max(maior, metricaDigito.advanceWidth(String(d)))
        return Math.ceil(maior)
    }
    FontMetrics {
        id: metricaDigito
        font.family: Theme.familia
        font.pointSize: Theme.pequeno
    }

    function focarInicio() { manifesto.forceActiveFocus(Qt.TabFocusReason) }

    function copiarManifesto() {
        manifesto.selectAll()
        manifesto.copy()
        manifesto.deselect()
        copiado = true
    }

    Connections {
        target: cartao.painel
        function onMudou() { cartao.copiado = false }
    }

    ColumnLayout {
        width: parent.width
        spacing: 14

        Flow {
            Layout.fillWidth: true
            spacing: 12
            Row {
                spacing: 10
                height: 30
                Icone {
                    anchors.verticalCenter: parent.verticalCenter
                    nome: "doc.text"
                    cor: Theme.teal
                    tamanho: 20
                }
                Texto {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Auditoria"
                    font.pointSize: Theme.subtitulo
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            Chip {
                objectName: "estadoCadeia"
                y: 2
                texto: cartao.painel.cadeia
                icone: cartao.painel.integra ? "checkmark" : "xmark"
                tom: cartao.painel.integra ? "teal" : "warn"
                larguraMaxima: cartao.width - 2 * cartao.preenchimento
                Accessible.role: Accessible.StatusBar
            }
            Chip {
                objectName: "contagem"
                y: 2
                texto: cartao.painel.contagem === 1 ? "1 evento" : cartao.painel.contagem + " eventos"
                tom: "neutro"
                Accessible.role: Accessible.StatusBar
            }
        }

        Texto {
            Layout.fillWidth: true
            color: Theme.inkSuave
            text: "Eventos desta sessão, do mais novo ao mais antigo, encadeados por SHA-256. Nada vai para o disco."
        }

        Texto {
            Layout.fillWidth: true
            text: "Manifesto da lista"
            color: Theme.inkSuave
            font.pointSize: Theme.pequeno
            font.weight: Font.DemiBold
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: manifesto.implicitHeight + 20
                radius: Theme.raioPequeno
                color: Theme.papelFundo
                // A read-only text input, not a text edit: a text edit keeps
                // Ctrl+1…6 for itself and the section shortcuts would die here.
                TextInput {
                    id: manifesto
                    objectName: "manifesto"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 10
                    text: cartao.painel.manifesto
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnTab: true
                    wrapMode: TextInput.WrapAnywhere
                    color: Theme.ink
                    selectionColor: Theme.tealMedio
                    selectedTextColor: Theme.ink
                    font.family: "monospace"
                    font.pointSize: Theme.pequeno
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Manifesto da lista"
                    Accessible.readOnly: true
                    // A text edit would take Ctrl+K for itself.
                    Keys.onPressed: (evento) => {
                        if (evento.key === Qt.Key_K && (evento.modifiers & Qt.ControlModifier)) {
                            Interface.paleta = !Interface.paleta
                            evento.accepted = true
                        }
                    }
                    // The ring shows where the keyboard is, as on every control.
                    Rectangle {
                        visible: manifesto.activeFocus
                        anchors.fill: parent
                        anchors.margins: -6
                        radius: Theme.raioPequeno - 2
                        color: Theme.transparente
                        border.width: Theme.larguraFoco
                        border.color: Theme.foco
                    }
                }
            }
            Botao {
                objectName: "copiarManifesto"
                Layout.alignment: Qt.AlignVCenter
                text: "Copiar"
                onClicked: cartao.copiarManifesto()
            }
        }
        Texto {
            objectName: "manifestoCopiado"
            Layout.fillWidth: true
            visible: cartao.copiado
            color: Theme.tealEscuro
            font.pointSize: Theme.pequeno
            text: "Manifesto copiado para a área de transferência."
            Accessible.role: Accessible.StatusBar
            Accessible.name: text
        }

        Texto {
            objectName: "auditoriaVazia"
            Layout.fillWidth: true
            visible: cartao.painel.contagem === 0
            color: Theme.inkSuave
            text: "Nenhum evento nesta sessão ainda. Cada ação que faz algo entra aqui."
        }

        ListView {
            id: lista
            objectName: "eventos"
            visible: count > 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 360)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: cartao.painel.modelo
            ScrollBar.vertical: ScrollBar { policy: lista.contentHeight > lista.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
            Accessible.role: Accessible.List
            Accessible.name: "Eventos da auditoria"
            delegate: Rectangle {
                id: evento
                required property string hora
                required property string acao
                required property string assunto
                required property int index
                readonly property var modelData: evento
                width: ListView.view.width
                implicitHeight: linhaEvento.implicitHeight + 16
                color: index % 2 === 0 ? Theme.superficie : Theme.paper
                radius: 6
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData.hora + ", " + modelData.acao + ", " + modelData.assunto
                RowLayout {
                    id: linhaEvento
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 10
                    anchors.rightMargin: 18
                    spacing: 14
                    // Tabular digits: every character in a cell as wide as the
                    // widest digit, so that times line up row under row.
                    Row {
                        objectName: "horaEvento"
                        Repeater {
                            model: evento.modelData.hora.split("")
                            delegate: Texto {
                                required property string modelData
                                width: modelData === ":" ? implicitWidth : cartao.larguraDigito
                                horizontalAlignment: Text.AlignHCenter
                                text: modelData
                                color: Theme.inkSuave
                                font.pointSize: Theme.pequeno
                            }
                        }
                    }
                    Texto {
                        Layout.preferredWidth: 170
                        text: evento.modelData.acao
                        font.pointSize: Theme.pequeno
                        font.weight: Font.DemiBold
                        wrapMode: Text.WrapAnywhere
                    }
                    Texto {
                        Layout.fillWidth: true
                        text: evento.modelData.assunto
                        color: Theme.inkSuave
                        font.pointSize: Theme.pequeno
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    }
                }
            }
        }
    }
}
