import QtQuick
import QtWebEngine
import Kestrova
import Kestrova.Models

// The console page in a private view: nothing survives it. A script run
// when the document is ready, in the main frame only, puts "indisponível"
// where the page would show figures from the console's APIs. The page comes
// only through the private console scheme, which answers files of one
// directory and nothing else; the page itself may read no file URL.
WebEngineView {
    id: vista
    // The entry page on the console scheme; anything else loads the fallback page.
    property url pagina: Interface.paginaConsole()
    // The directory the console scheme answers from.
    property string diretorio: servidor.diretorioPadrao
    readonly property alias servidor: servidor

    backgroundColor: Theme.transparente
    Accessible.name: "Console web"
    settings.localContentCanAccessFileUrls: false
    settings.localContentCanAccessRemoteUrls: false
    profile: WebEngineProfile {
        id: perfil
        offTheRecord: true
        httpCacheType: WebEngineProfile.MemoryHttpCache
        persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
    }

    ConsoleLocal {
        id: servidor
        perfil: perfil
        diretorio: vista.diretorio
    }

    Component.onCompleted: {
        var script = WebEngine.script()
        script.name = "kestrova-sem-medicao"
        script.sourceCode = Interface.scriptConsole
        script.injectionPoint = WebEngineScript.DocumentReady
        script.worldId = WebEngineScript.MainWorld
        script.runsOnSubFrames = false
        vista.userScripts.insert(script)
        if (/^kestrova-console:\/\/app\//.test(String(pagina)))
            vista.url = pagina
        else
            vista.loadHtml(Interface.paginaReserva)
    }
}
