import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// Today: the greeting, the four figures, the synthetic beds and the timeline.
Pagina {
    id: hoje
    objectName: "secaoHoje"

    RowLayout {
        Layout.fillWidth: true
        spacing: 20
        Column {
            Layout.fillWidth: true
            spacing: 6
            Text {
                text: "Hoje"
                color: Theme.teal
                font.family: Theme.familia
                font.pointSize: Theme.pequeno
                font.weight: Font.DemiBold
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 1
            }
            Texto {
                objectName: "saudacao"
                width: parent.width
                text: Interface.saudacao
                font.pointSize: Theme.titulo
                font.weight: Font.Bold
                font.letterSpacing: -0.4
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        Botao {
            principal: true
            icone: "sparkles"
            text: "Novo passômetro"
            onClicked: Interface.mostrar("✨  Passômetro de demonstração com dados sintéticos")
        }
    }

    GridLayout {
        Layout.fillWidth: true
        // Two by two when four would cut the figures.
        columns: width >= 900 ? 4 : 2
        columnSpacing: 18
        rowSpacing: 18
        Repeater {
            model: Interface.cartoes
            delegate: Cartao {
                required property var modelData
                required property int index
                objectName: "cartao" + index
                readonly property bool medido: modelData.valor !== "indisponível"
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                Layout.fillHeight: true
                Layout.minimumHeight: 150
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.titulo + ": " + modelData.valor
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 6
                    Texto {
                        Layout.fillWidth: true
                        text: modelData.titulo
                        color: Theme.inkSuave
                        font.weight: Font.Medium
                    }
                    Texto {
                        objectName: "valor"
                        Layout.fillWidth: true
                        text: modelData.valor
                        wrapMode: Text.NoWrap
                        fontSizeMode: Text.HorizontalFit
                        minimumPointSize: Theme.subtitulo
                        color: medido ? Theme.ink : Theme.inkFraco
                        font.pointSize: medido ? Theme.numero - 2 : Theme.subtitulo + 2
                        font.weight: medido ? Font.Bold : Font.DemiBold
                        font.letterSpacing: medido ? -0.6 : 0
                    }
                    Item { Layout.fillHeight: true }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 6
                            implicitWidth: 8
                            implicitHeight: 8
                            radius: 4
                            color: medido ? Theme.teal : Theme.warn
                        }
                        Texto {
                            Layout.fillWidth: true
                            text: modelData.chip
                            color: medido ? Theme.tealEscuro : Theme.warn
                            font.pointSize: Theme.pequeno
                            font.weight: Font.Medium
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 18

        Cartao {
            Layout.fillWidth: true
            Layout.preferredWidth: 5
            Layout.alignment: Qt.AlignTop
            ColumnLayout {
                width: parent.width
                spacing: 14
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Icone { nome: "bed.double"; cor: Theme.teal; tamanho: 22 }
                    Texto {
                        Layout.fillWidth: true
                        text: "Leitos"
                        font.pointSize: Theme.subtitulo
                        font.weight: Font.DemiBold
                    }
                    Chip { texto: "DEMONSTRAÇÃO"; tom: "warn" }
                }
                Texto {
                    Layout.fillWidth: true
                    text: "Leitos fictícios para mostrar o layout. Nenhum dado real."
                    color: Theme.inkSuave
                }
                Repeater {
                    model: Interface.leitos
                    delegate: Rectangle {
                        required property var modelData
                        Layout.fillWidth: true
                        implicitHeight: 70
                        radius: Theme.raioPequeno
                        color: Theme.paper
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            spacing: 16
                            Rectangle {
                                implicitWidth: 72
                                implicitHeight: 32
                                radius: 8
                                color: Theme.tealClaro
                                Text {
                                    anchors.centerIn: parent
                                    text: modelData.id
                                    color: Theme.tealEscuro
                                    font.family: Theme.familia
                                    font.pointSize: Theme.pequeno
                                    font.weight: Font.Bold
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 3
                                Texto {
                                    Layout.fillWidth: true
                                    text: modelData.paciente
                                    font.pointSize: Theme.destaque
                                    font.weight: Font.DemiBold
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 7
                                    readonly property color tom: modelData.pendencia === "Sem pendências" ? Theme.inkFraco
                                                               : modelData.pendencia === "Passômetro pronto" ? Theme.teal : Theme.warn
                                    Rectangle { implicitWidth: 7; implicitHeight: 7; radius: 4; color: parent.tom }
                                    Texto {
                                        Layout.fillWidth: true
                                        text: modelData.pendencia
                                        color: parent.tom
                                        font.pointSize: Theme.pequeno
                                        font.weight: Font.Medium
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        LinhaDoTempo {
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            Layout.alignment: Qt.AlignTop
        }
    }
}
