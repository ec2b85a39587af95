import QtQuick
import QtQuick.Controls.Basic
import Kestrova
import Kestrova.Models

// The one workspace window. Its first frame is the opening screen alone; the
// workspace (sidebar, sections, drawer, palette) is built behind it a slice
// at a time, so the window shows up as fast as an empty one.
ApplicationWindow {
    id: janela
    // True once the workspace exists (bench/startup.sh measures up to here).
    readonly property bool pronto: espaco.status === Loader.Ready
    // Set once the first frame is on screen: what is not in it starts then,
    // so that nothing competes with it for the processor.
    property bool mostrou: false
    onFrameSwapped: mostrou = true

    title: "Kestrova"
    width: 1280
    height: 800
    minimumWidth: 1080
    minimumHeight: 700
    visible: true
    color: Theme.paper
    font.family: Theme.familia
    font.pointSize: Theme.corpo

    Loader {
        id: espaco
        anchors.fill: parent
        // A loader is a focus scope: without this nothing inside it could
        // take the keyboard the way it did straight in the window.
        focus: true
        // Without the opening screen there is nothing to show first: build
        // the workspace at once. Turning this off mid-way finishes the build
        // at once too, should it outlast the opening screen.
        asynchronous: Interface.splash
        active: !Interface.splash || janela.mostrou
        // By address, so that its types are compiled only here and, behind
        // the opening screen, off the UI thread.
        source: "Espaco.qml"
    }

    Abertura {
        anchors.fill: parent
        z: 1
        palavras: janela.mostrou && Interface.splash
        onTerminou: boasVindas.start()
    }

    Timer {
        id: boasVindas
        interval: 600
        onTriggered: Interface.mostrar("👋  Bem-vindo ao Kestrova · dados de exemplo")
    }
}
