import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// Tools: a segmented choice of the five tools over the chosen tool screen.
Pagina {
    objectName: "secaoFerramentas"

    Cabecalho {
        titulo: "Ferramentas"
        linha: "Telas nativas do pacote · dados sintéticos"
    }

    Rectangle {
        implicitWidth: segmentos.implicitWidth + 8
        implicitHeight: 48
        radius: 14
        color: Theme.papelFundo
        border.color: Theme.line
        Accessible.role: Accessible.PageTabList
        Accessible.name: "Ferramenta"
        Row {
            id: segmentos
            anchors.centerIn: parent
            spacing: 4
            // One tab stop for the whole choice, on the chosen tool, as tab
            // lists go: the arrows move to the tool beside it. A section
            // opened from the keyboard whose tool has no field to type in
            // then lands on the chosen tool, not on the first one.
            Repeater {
                id: repeticao
                model: Workspace.modulos
                delegate: Button {
                    id: segmento
                    required property string modelData
                    required property int index
                    readonly property bool ativo: Workspace.modulo === modelData
                    objectName: "segmento" + modelData
                    activeFocusOnTab: ativo
                    function escolherAoLado(passo) {
                        var n = repeticao.count
                        var vizinho = repeticao.itemAt((index + passo + n) % n)
                        // The focus moves first: the item that has it cannot leave the tab order.
                        vizinho.forceActiveFocus(Qt.TabFocusReason)
                        Workspace.modulo = vizinho.modelData
                    }
                    Keys.onLeftPressed: escolherAoLado(-1)
                    Keys.onRightPressed: escolherAoLado(1)
                    text: modelData
                    Accessible.name: modelData
                    Accessible.role: Accessible.PageTab
                    Accessible.selected: ativo
                    checkable: true
                    checked: ativo
                    hoverEnabled: true
                    onClicked: Workspace.modulo = modelData
                    Keys.onReturnPressed: (evento) => { clicked(); evento.accepted = true }
                    leftPadding: 22
                    rightPadding: 22
                    contentItem: Text {
                        text: segmento.text
                        color: segmento.ativo ? Theme.tealEscuro : Theme.inkSuave
                        font.family: Theme.familia
                        font.pointSize: Theme.corpo
                        font.weight: segmento.ativo ? Font.DemiBold : Font.Medium
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitHeight: 40
                        radius: 11
                        color: segmento.ativo ? Theme.superficie : segmento.hovered ? Theme.tealClaro : Theme.transparente
                        border.width: segmento.visualFocus ? Theme.larguraFoco : segmento.ativo ? 1 : 0
                        border.color: segmento.visualFocus ? Theme.foco : Theme.line
                        Behavior on color { ColorAnimation { duration: Theme.rapido } }
                    }
                }
            }
        }
    }

    Loader {
        id: ferramenta
        objectName: "ferramenta"
        Layout.fillWidth: true
        source: {
            switch (Workspace.modulo) {
            case "Fluxo": return "../tools/FluxoTool.qml"
            case "Studio": return "../tools/StudioTool.qml"
            case "Navegador": return "../tools/NavegadorTool.qml"
            case "Remoto": return "../tools/RemotoTool.qml"
            default: return "../tools/ClinicoTool.qml"
            }
        }
    }
}
