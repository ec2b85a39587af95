import QtQuick
import Kestrova
import Kestrova.Models

// The opening screen: the logo springs in, the bar fills, and after two
// seconds the screen eases out and the welcome notice follows.
Rectangle {
    id: abertura
    // Whether the words and the logo's drawing may load (the window turns
    // this on after its first frame).
    property bool palavras: true
    signal terminou()

    color: Theme.paper
    visible: opacity > 0
    opacity: Interface.splash ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 800; easing.type: Easing.OutCubic } }

    // Swallows clicks while it covers the window.
    MouseArea {
        anchors.fill: parent
        enabled: Interface.splash
        hoverEnabled: true
    }

    // Fixed slots, so that nothing moves when the words arrive: the logo
    // at the top, the bar at the bottom, the words in between.
    Item {
        id: bloco
        anchors.centerIn: parent
        width: 420
        height: 104 + 18 + 160

        Gradiente {
            id: logo
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            width: 104
            height: 104
            raio: 28
            inicio: Theme.gradienteLogoInicio
            fim: Theme.gradienteLogoFim
            scale: 0.6
            opacity: 0
            // Drawn with the words: the logo is still transparent then.
            Loader {
                anchors.centerIn: parent
                active: abertura.palavras
                asynchronous: true
                sourceComponent: Icone {
                    nome: "logo"
                    cor: Theme.branco
                    tamanho: 60
                }
            }
        }

        // Laying out text loads the fonts, the slowest part of a first
        // frame: the words come one frame later and fade in with the logo.
        Loader {
            id: palavras
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: logo.bottom
            anchors.topMargin: 18
            active: abertura.palavras
            asynchronous: true
            opacity: logo.opacity
            sourceComponent: Column {
                spacing: 18
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Kestrova"
                    color: Theme.ink
                    font.family: Theme.familia
                    font.pointSize: Theme.display
                    font.weight: Font.Bold
                    font.letterSpacing: -0.8
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "O ecossistema clínico dentro do Halcyra"
                    color: Theme.inkSuave
                    font.family: Theme.familia
                    font.pointSize: Theme.destaque
                }
            }
        }

        Rectangle {
            id: trilho
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: 260
            height: 6
            radius: 3
            color: Theme.line
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "Carregando"
            Rectangle {
                id: barra
                height: parent.height
                radius: 3
                width: 0
                color: Theme.teal
            }
        }
    }

    ParallelAnimation {
        id: chegada
        running: Interface.splash
        // A spring of about 1.2 s: overshoot, then settle.
        SequentialAnimation {
            ParallelAnimation {
                NumberAnimation { target: logo; property: "scale"; to: 1.06; duration: 700; easing.type: Easing.OutCubic }
                NumberAnimation { target: logo; property: "opacity"; to: 1; duration: 500 }
            }
            NumberAnimation { target: logo; property: "scale"; to: 1; duration: 500; easing.type: Easing.InOutSine }
        }
        NumberAnimation { target: barra; property: "width"; from: 0; to: trilho.width; duration: 1800; easing.type: Easing.InOutQuad }
    }

    Timer {
        interval: 2000
        running: Interface.splash
        onTriggered: {
            Interface.splash = false
            abertura.terminou()
        }
    }
}
