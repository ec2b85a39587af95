import QtQuick
import QtQuick.Controls.Basic
import Kestrova

// The one workspace window.
ApplicationWindow {
    id: janela
    title: "Kestrova"
    width: 1280
    height: 800
    minimumWidth: 1080
    minimumHeight: 700
    visible: true
    color: Theme.paper
    font.family: Theme.familia
    font.pointSize: Theme.corpo

    Espaco {
        anchors.fill: parent
    }
}
