import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrova

// A scrolling page of the main area with the house margins. A control that
// takes the keyboard focus below or above the fold is scrolled into view.
Flickable {
    id: pagina
    default property alias conteudo: coluna.data
    property alias espacamento: coluna.spacing

    contentWidth: width
    contentHeight: coluna.implicitHeight + Theme.topoPagina + Theme.margem
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    function mostrar(item) {
        var topo = item.mapToItem(coluna, 0, 0).y + coluna.y
        var base = topo + item.height
        var folga = 16
        if (topo - folga < contentY)
            contentY = Math.max(0, topo - folga)
        else if (base + folga > contentY + height)
            contentY = Math.min(Math.max(0, contentHeight - height), base + folga - height)
    }

    // Over the whole page, taking nothing: it only tells whether a pointer is
    // down. A focus a click gives needs no scrolling (the control is where the
    // pointer is), and scrolling under a pressed pointer would move the target
    // away before the release: a link in the page would never see its click.
    Item {
        parent: pagina
        anchors.fill: parent
        z: 100
        PointHandler {
            id: ponteiro
            acceptedButtons: Qt.AllButtons
        }
    }

    Connections {
        target: pagina.Window.window
        ignoreUnknownSignals: true
        function onActiveFocusItemChanged() {
            if (ponteiro.active)
                return
            var item = pagina.Window.window ? pagina.Window.window.activeFocusItem : null
            for (var i = item; i; i = i.parent) {
                if (i === coluna) {
                    pagina.mostrar(item)
                    return
                }
            }
        }
    }

    ColumnLayout {
        id: coluna
        x: Theme.margem
        y: Theme.topoPagina
        width: Math.min(pagina.width - 2 * Theme.margem, 1320)
        spacing: 28
    }
}
