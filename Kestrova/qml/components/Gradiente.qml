import QtQuick
import Kestrova

// A rounded box filled with a two-colour gradient from the top-leading to
// the bottom-trailing corner. Half a horizontal plus half a vertical ramp of
// the same two colours is exactly the diagonal ramp, and plain rounded
// rectangles keep their edges antialiased without any offscreen layer.
Rectangle {
    id: caixa
    property color inicio
    property color fim
    property real raio: 14

    radius: raio
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: caixa.inicio }
        GradientStop { position: 1; color: caixa.fim }
    }

    Rectangle {
        anchors.fill: parent
        radius: caixa.raio
        opacity: 0.5
        gradient: Gradient {
            GradientStop { position: 0; color: caixa.inicio }
            GradientStop { position: 1; color: caixa.fim }
        }
    }
}
