import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The web console: the console's own front end, from a local file, in a
// private page that exists only while this section is shown.
Item {
    objectName: "secaoWeb"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.margem
        anchors.topMargin: Theme.topoPagina
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            Cabecalho {
                Layout.fillWidth: true
                titulo: "Console web"
            }
            Chip {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 8
                texto: "offline · modo demonstração"
                icone: "wifi.slash"
                tom: "warn"
            }
        }
        Texto {
            objectName: "explicacao"
            Layout.fillWidth: true
            Layout.maximumWidth: 900
            color: Theme.inkSuave
            font.pointSize: Theme.destaque
            text: "A mesma interface web do console, carregada do próprio app. Sem rede: números sem fonte aparecem como \"indisponível\". As APIs locais (127.0.0.1:8790) não fazem parte deste build."
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: Theme.raio
            color: Theme.superficie
            border.color: Theme.line
            clip: true

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 1
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 12
                    Layout.leftMargin: 18
                    spacing: 10
                    Icone { nome: "terminal"; cor: Theme.inkSuave; tamanho: 16 }
                    Texto {
                        Layout.fillWidth: true
                        text: "Console web (fallback)"
                        color: Theme.inkSuave
                        font.pointSize: Theme.pequeno
                        font.weight: Font.DemiBold
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.line }
                Loader {
                    objectName: "paginaConsole"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    sourceComponent: FrontendWeb {}
                }
            }
        }
    }
}
