import QtQuick
import QtWebEngine
import Kestrova
import Kestrova.Models

// The console page in a private view: nothing survives it. A script run
// when the document is ready, in the main frame only, puts "indisponível"
// where the page would show figures from the console's APIs.
WebEngineView {
    id: vista
    // The entry page found on disk; empty loads the fallback page.
    property url pagina: Interface.paginaConsole()

    backgroundColor: Theme.transparente
    Accessible.name: "Console web"
    profile: WebEngineProfile {
        offTheRecord: true
        httpCacheType: WebEngineProfile.MemoryHttpCache
        persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
    }

    Component.onCompleted: {
        var script = WebEngine.script()
        script.name = "kestrova-sem-medicao"
        script.sourceCode = Interface.scriptConsole
        script.injectionPoint = WebEngineScript.DocumentReady
        script.worldId = WebEngineScript.MainWorld
        script.runsOnSubFrames = false
        vista.userScripts.insert(script)
        if (String(pagina) !== "")
            vista.url = pagina
        else
            vista.loadHtml(Interface.paginaReserva)
    }
}
