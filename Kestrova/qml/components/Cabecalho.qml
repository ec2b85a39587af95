import QtQuick
import Kestrova

// A section's title with its line below.
Column {
    property alias titulo: tituloTexto.text
    property alias linha: linhaTexto.text
    spacing: 6

    Text {
        id: tituloTexto
        color: Theme.ink
        font.family: Theme.familia
        font.pointSize: Theme.titulo
        font.weight: Font.Bold
        font.letterSpacing: -0.4
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        id: linhaTexto
        visible: text !== ""
        color: Theme.inkSuave
        font.family: Theme.familia
        font.pointSize: Theme.destaque
    }
}
