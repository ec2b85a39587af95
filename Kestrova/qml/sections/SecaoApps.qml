import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// Apps: the count, the category chips and the grid of module tiles.
Pagina {
    objectName: "secaoApps"

    Cabecalho {
        titulo: "Apps"
        linha: Interface.modulos.length + " módulos · um ecossistema"
    }

    Flow {
        Layout.fillWidth: true
        spacing: 10
        Repeater {
            model: Interface.filtros
            delegate: Button {
                id: filtro
                required property string modelData
                readonly property bool ativo: Interface.filtro === modelData
                text: modelData
                Accessible.name: "Filtrar: " + modelData
                checkable: true
                checked: ativo
                onClicked: Interface.filtro = modelData
                Keys.onReturnPressed: (evento) => { clicked(); evento.accepted = true }
                hoverEnabled: true
                leftPadding: 16
                rightPadding: 16
                contentItem: Text {
                    text: filtro.text
                    color: filtro.ativo ? Theme.branco : Theme.ink
                    font.family: Theme.familia
                    font.pointSize: Theme.corpo
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 36
                    radius: 18
                    color: filtro.ativo ? Theme.teal : filtro.hovered ? Theme.tealClaro : Theme.superficie
                    border.width: filtro.ativo ? 0 : 1
                    border.color: Theme.line
                    Behavior on color { ColorAnimation { duration: Theme.rapido } }
                    // Outside the pill, so it shows on the filled one too.
                    Rectangle {
                        visible: filtro.visualFocus
                        anchors.fill: parent
                        anchors.margins: -4
                        radius: height / 2
                        color: Theme.transparente
                        border.width: Theme.larguraFoco
                        border.color: Theme.foco
                    }
                }
            }
        }
    }

    GridLayout {
        id: grade
        Layout.fillWidth: true
        columns: width > 1100 ? 5 : width > 860 ? 4 : 3
        columnSpacing: 18
        rowSpacing: 18

        Repeater {
            model: Interface.modulosFiltrados
            delegate: Button {
                id: ladrilho
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                Layout.preferredHeight: 196
                text: modelData.nome
                Accessible.name: modelData.nome + ", " + modelData.categoria + ", fase " + modelData.fase
                hoverEnabled: true
                objectName: "ladrilho" + modelData.id
                onClicked: Interface.detalhe = modelData.id
                Keys.onReturnPressed: (evento) => { clicked(); evento.accepted = true }
                scale: ladrilho.hovered ? 1.02 : 1
                Behavior on scale { NumberAnimation { duration: Theme.medio; easing.type: Easing.OutCubic } }

                background: Rectangle {
                    radius: Theme.raio
                    color: Theme.superficie
                    border.width: ladrilho.hovered || ladrilho.visualFocus ? Theme.larguraFoco : 1
                    border.color: ladrilho.hovered || ladrilho.visualFocus ? Theme.foco : Theme.line
                    Behavior on border.color { ColorAnimation { duration: Theme.rapido } }
                    Rectangle {
                        z: -1
                        anchors.fill: parent
                        anchors.topMargin: ladrilho.hovered ? 6 : 2
                        anchors.leftMargin: 2
                        anchors.rightMargin: 2
                        anchors.bottomMargin: ladrilho.hovered ? -6 : -2
                        radius: Theme.raio
                        color: Theme.sombra
                    }
                }
                contentItem: ColumnLayout {
                    spacing: 8
                    Gradiente {
                        Layout.preferredWidth: 56
                        Layout.preferredHeight: 56
                        raio: 15
                        inicio: ladrilho.modelData.corInicio
                        fim: ladrilho.modelData.corFim
                        Icone {
                            anchors.centerIn: parent
                            nome: ladrilho.modelData.simbolo
                            cor: Theme.branco
                            tamanho: 28
                        }
                    }
                    Item { Layout.fillHeight: true }
                    Texto {
                        Layout.fillWidth: true
                        text: ladrilho.modelData.nome
                        font.pointSize: Theme.destaque + 1
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                    }
                    RowLayout {
                        spacing: 8
                        Texto {
                            text: ladrilho.modelData.categoria
                            color: Theme.inkSuave
                            font.pointSize: Theme.pequeno
                        }
                        Chip { texto: "Fase " + ladrilho.modelData.fase; tom: "neutro" }
                    }
                }
                padding: 18
            }
        }
    }
}
