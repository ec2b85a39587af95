import QtQuick
import Kestrova

// A white card on the paper background.
Rectangle {
    default property alias conteudo: interior.data
    property int preenchimento: 24

    color: Theme.superficie
    radius: Theme.raio
    border.color: Theme.line
    border.width: 1
    // The card is as tall as its first child wants to be.
    implicitHeight: (interior.children.length > 0 ? interior.children[0].implicitHeight : 0) + 2 * preenchimento

    Item {
        id: interior
        anchors.fill: parent
        anchors.margins: parent.preenchimento
    }
}
