import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// Security: the six fixed rules, the audit trail of this session, and the
// agents' provider keys and extra hosts.
Pagina {
    id: secao
    objectName: "secaoSeguranca"

    RowLayout {
        spacing: 16
        Cabecalho {
            titulo: "Segurança"
            linha: "Regras fixas, não configuráveis"
        }
        Chip {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 8
            texto: "todas as proteções ativas"
            icone: "checkmark.shield"
        }
    }

    // The audit trail sits below the cards, out of sight on a small window:
    // say that it is there, and take the keyboard (and Ctrl+5) to it from here.
    Botao {
        objectName: "irParaAuditoria"
        icone: "doc.text"
        text: "Auditoria desta sessão · " + (Workspace.painelAuditoria.contagem === 1
              ? "1 evento" : Workspace.painelAuditoria.contagem + " eventos") + " ↓"
        onClicked: {
            secao.mostrar(auditoria)
            auditoria.focarInicio()
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 3
        columnSpacing: 18
        rowSpacing: 18
        Repeater {
            model: Interface.regras
            delegate: Cartao {
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                Layout.fillHeight: true
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.id + ": " + modelData.texto
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 10
                    Rectangle {
                        implicitWidth: 46
                        implicitHeight: 46
                        radius: 13
                        color: Theme.tealClaro
                        Icone {
                            anchors.centerIn: parent
                            nome: modelData.simbolo
                            cor: Theme.teal
                            tamanho: 24
                        }
                    }
                    Texto {
                        Layout.fillWidth: true
                        text: modelData.id
                        font.pointSize: Theme.destaque + 1
                        font.weight: Font.DemiBold
                    }
                    Texto {
                        Layout.fillWidth: true
                        text: modelData.texto
                        color: Theme.inkSuave
                        lineHeight: 1.3
                    }
                    Item { Layout.fillHeight: true }
                }
            }
        }
    }

    CartaoAuditoria {
        id: auditoria
        Layout.fillWidth: true
    }

    // Below the trail, so that the keyboard path from the title to the
    // trail ("Auditoria desta sessão ↓", then Tab) stays as it was.
    GrupoProvedores {
        Layout.fillWidth: true
    }
}
