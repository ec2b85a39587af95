import QtQuick
import Kestrova
import Kestrova.Models

// The opening screen: the logo springs in, the bar fills, and after two
// seconds the screen eases out and the welcome notice follows.
Rectangle {
    id: abertura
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

    Column {
        anchors.centerIn: parent
        spacing: 18

        Gradiente {
            id: logo
            anchors.horizontalCenter: parent.horizontalCenter
            width: 104
            height: 104
            raio: 28
            inicio: Theme.gradienteLogoInicio
            fim: Theme.gradienteLogoFim
            scale: 0.6
            opacity: 0
            Icone {
                anchors.centerIn: parent
                nome: "logo"
                cor: Theme.branco
                tamanho: 60
            }
        }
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
        Item { width: 1; height: 8 }
        Rectangle {
            id: trilho
            anchors.horizontalCenter: parent.horizontalCenter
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
