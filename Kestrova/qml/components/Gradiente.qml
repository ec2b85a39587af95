import QtQuick
import QtQuick.Shapes
import Kestrova

// A rounded box filled with a two-colour gradient from the top-leading to
// the bottom-trailing corner.
Shape {
    id: caixa
    property color inicio
    property color fim
    property real raio: 14

    layer.enabled: true
    layer.samples: 4
    layer.smooth: true

    ShapePath {
        strokeWidth: -1
        strokeColor: Theme.transparente
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: caixa.width; y2: caixa.height
            GradientStop { position: 0; color: caixa.inicio }
            GradientStop { position: 1; color: caixa.fim }
        }
        startX: caixa.raio; startY: 0
        PathLine { x: caixa.width - caixa.raio; y: 0 }
        PathArc { x: caixa.width; y: caixa.raio; radiusX: caixa.raio; radiusY: caixa.raio }
        PathLine { x: caixa.width; y: caixa.height - caixa.raio }
        PathArc { x: caixa.width - caixa.raio; y: caixa.height; radiusX: caixa.raio; radiusY: caixa.raio }
        PathLine { x: caixa.raio; y: caixa.height }
        PathArc { x: 0; y: caixa.height - caixa.raio; radiusX: caixa.raio; radiusY: caixa.raio }
        PathLine { x: 0; y: caixa.raio }
        PathArc { x: caixa.raio; y: 0; radiusX: caixa.raio; radiusY: caixa.raio }
    }
}
