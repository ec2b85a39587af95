import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// Everything inside the window: sidebar, main area, drawer, notice and
// palette, all thin views over the two models.
Item {
    id: espaco
    property alias areaPrincipal: principal

    Shortcut {
        sequence: "Ctrl+K"
        context: Qt.ApplicationShortcut
        onActivated: Interface.paleta = !Interface.paleta
    }
    Shortcut {
        sequence: "Escape"
        context: Qt.ApplicationShortcut
        onActivated: {
            Interface.paleta = false
            Interface.detalhe = ""
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.paper
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        BarraLateral {
            Layout.fillHeight: true
            Layout.preferredWidth: Theme.larguraBarra
        }

        Item {
            id: principal
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Loader {
                id: secaoAtual
                anchors.fill: parent
                // By address, so that only the section shown is ever compiled
                // and the web engine's types load only with a web view.
                source: {
                    switch (Interface.secao) {
                    case "Apps": return "sections/SecaoApps.qml"
                    case "Agentes": return "sections/SecaoAgentes.qml"
                    case "Ferramentas": return "sections/SecaoFerramentas.qml"
                    case "Segurança": return "sections/SecaoSeguranca.qml"
                    case "Console web": return "sections/SecaoWeb.qml"
                    default: return "sections/SecaoHoje.qml"
                    }
                }
                onLoaded: entrada.restart()
                NumberAnimation {
                    id: entrada
                    target: secaoAtual.item
                    property: "opacity"
                    from: 0.4
                    to: 1
                    duration: Theme.medio
                    easing.type: Easing.OutCubic
                }
            }

            Gaveta {
                anchors.fill: parent
            }
        }
    }

    LinhaAviso {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 18
        z: 20
    }

    Paleta {
        anchors.fill: parent
        z: 30
    }
}
