import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrova

// A scrolling page of the main area with the house margins.
Flickable {
    id: pagina
    default property alias conteudo: coluna.data
    property alias espacamento: coluna.spacing

    contentWidth: width
    contentHeight: coluna.implicitHeight + 2 * Theme.margem
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    ColumnLayout {
        id: coluna
        x: Theme.margem
        y: Theme.margem - 4
        width: Math.min(pagina.width - 2 * Theme.margem, 1320)
        spacing: 28
    }
}
