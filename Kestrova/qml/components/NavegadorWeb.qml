import QtQuick
import QtWebEngine
import Kestrova
import Kestrova.Models

// The browser tool's ephemeral web view. It loads an address only when it
// differs from the last one loaded and the tracker policy allows it once
// more right before loading; links followed inside the page are the page's.
Rectangle {
    id: raiz
    property string ultimoCarregado: ""
    // Loads this view has started, for the screen tests.
    property int carregamentos: 0
    property string mensagem: ""
    property int limiteMs: 60000
    readonly property alias vista: vista

    radius: Theme.raioPequeno
    color: Theme.superficie
    border.color: Theme.line
    clip: true

    function abrir(endereco) {
        if (endereco === "" || endereco === ultimoCarregado)
            return false
        if (!Workspace.politicaPermite(endereco))
            return false
        ultimoCarregado = endereco
        carregamentos += 1
        mensagem = ""
        vista.url = endereco
        limite.restart()
        return true
    }

    WebEngineView {
        id: vista
        anchors.fill: parent
        anchors.margins: 1
        Accessible.name: "Página"
        profile: WebEngineProfile {
            offTheRecord: true
            httpCacheType: WebEngineProfile.MemoryHttpCache
            persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
        }
        onLoadingChanged: (pedido) => {
            if (pedido.status !== WebEngineView.LoadStartedStatus)
                limite.stop()
        }
    }

    Timer {
        id: limite
        interval: raiz.limiteMs
        onTriggered: {
            vista.stop()
            raiz.mensagem = "A página não respondeu em 60 segundos. O carregamento foi interrompido."
        }
    }

    Column {
        visible: raiz.ultimoCarregado === ""
        anchors.centerIn: parent
        spacing: 10
        Icone {
            anchors.horizontalCenter: parent.horizontalCenter
            nome: "globe"
            cor: Theme.inkFraco
            tamanho: 40
        }
        Texto {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Nenhuma página aberta. Cookies não são persistidos."
            color: Theme.inkFraco
        }
    }
}
