import QtQuick
import Kestrova

// Body text in the house type.
Text {
    color: Theme.ink
    font.family: Theme.familia
    font.pointSize: Theme.corpo
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    lineHeight: 1.0
}
