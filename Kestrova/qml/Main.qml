import QtQuick
import QtQuick.Controls
import QtQuick.Window

ApplicationWindow {
    id: window
    title: "Kestrova"
    width: 1280
    height: 800
    minimumWidth: 1080
    minimumHeight: 700
    visible: true

    FluxoTool {
        anchors.fill: parent
        anchors.margins: 24
    }
}
