import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The timeline card: the milestones, joined by a thin rule.
Cartao {
    ColumnLayout {
        width: parent.width
        spacing: 16

        RowLayout {
            spacing: 10
            Icone { nome: "clock"; cor: Theme.teal; tamanho: 20 }
            Texto {
                text: "Linha do tempo"
                font.pointSize: Theme.subtitulo
                font.weight: Font.DemiBold
            }
        }

        Column {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: Interface.linhaDoTempo
                delegate: Item {
                    required property var modelData
                    required property int index
                    width: parent.width
                    height: marco.implicitHeight + 18

                    Rectangle {
                        visible: index < Interface.linhaDoTempo.length - 1
                        x: 6
                        y: 14
                        width: 2
                        height: parent.height
                        color: Theme.line
                    }
                    Rectangle {
                        x: 1
                        y: 4
                        width: 12
                        height: 12
                        radius: 6
                        color: index < 4 ? Theme.teal : Theme.superficie
                        border.width: 2
                        border.color: Theme.teal
                    }
                    Column {
                        id: marco
                        x: 28
                        width: parent.width - 28
                        spacing: 2
                        Texto {
                            width: parent.width
                            text: modelData.titulo
                            font.weight: Font.DemiBold
                        }
                        Texto {
                            width: parent.width
                            text: modelData.detalhe
                            color: Theme.inkSuave
                            font.pointSize: Theme.pequeno
                        }
                    }
                }
            }
        }

        Chip {
            texto: "Sem publicação. Tudo aguarda o seu \"sim\"."
            icone: "hand.raised"
            tom: "warn"
            larguraMaxima: parent.width
        }
    }
}
