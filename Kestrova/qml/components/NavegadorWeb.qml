import QtQuick
import QtWebEngine
import Kestrova
import Kestrova.Models

// The browser tool's ephemeral web view. A typed address is loaded only when
// it differs from the page shown and the tracker policy allows it once more
// right before loading; every request the page makes afterwards (links,
// redirects, frames, sub-resources) meets the same block list in the filter.
Rectangle {
    id: raiz
    // The http(s) address shown, following links and redirects; empty when
    // the view is blank.
    property string ultimoCarregado: ""
    // Loads this view has started on request, for the screen tests.
    property int carregamentos: 0
    property string mensagem: ""
    property int limiteMs: 60000
    // The last load ran out of time; tentarDeNovo() starts it again.
    property bool esgotado: false
    property string enderecoEsgotado: ""
    readonly property alias vista: vista
    readonly property alias filtro: filtro
    readonly property bool carregando: vista.loading
    readonly property bool vazia: !/^https?:/i.test(String(vista.url))
    // A page the view moved to by itself (a link or a redirect) and the policy allows.
    signal paginaMudou(string endereco)
    // A page the view was given did not load; the reason, in Portuguese, with its kind.
    signal falhou(string motivo)

    // What went wrong, said the way the address line says things.
    function motivoDaFalha(pedido) {
        if (pedido.status === WebEngineView.LoadStoppedStatus)
            return "O carregamento foi interrompido antes do fim."
        switch (pedido.errorDomain) {
        case WebEngineView.HttpErrorDomain:
            return "A página não carregou: o site respondeu com erro HTTP " + pedido.errorCode + "."
        case WebEngineView.CertificateErrorDomain:
            return "A página não carregou: o certificado do site foi recusado (erro de certificado " + pedido.errorCode + ")."
        case WebEngineView.DnsErrorDomain:
            return "A página não carregou: o endereço não foi encontrado (erro de DNS " + pedido.errorCode + ")."
        case WebEngineView.ConnectionErrorDomain:
            return "A página não carregou: a conexão com o site falhou (erro de rede " + pedido.errorCode + ")."
        default:
            return "A página não carregou (erro " + pedido.errorCode + ")."
        }
    }

    radius: Theme.raioPequeno
    color: Theme.superficie
    border.color: Theme.line
    clip: true

    function carregar(endereco) {
        carregamentos += 1
        mensagem = ""
        esgotado = false
        enderecoEsgotado = endereco
        vista.url = endereco
        limite.restart()
    }

    function abrir(endereco) {
        if (endereco === "" || endereco === ultimoCarregado)
            return false
        if (!Workspace.politicaPermite(endereco))
            return false
        ultimoCarregado = endereco
        carregar(endereco)
        return true
    }

    // Nothing of the previous page stays on screen; "Voltar" still reaches it.
    function limpar() {
        limite.stop()
        esgotado = false
        ultimoCarregado = ""
        if (!vazia || vista.loading) {
            vista.stop()
            vista.url = "about:blank"
        }
    }

    function tentarDeNovo() {
        if (!esgotado || !Workspace.politicaPermite(enderecoEsgotado))
            return false
        ultimoCarregado = enderecoEsgotado
        carregar(enderecoEsgotado)
        return true
    }

    function voltar() { vista.goBack() }
    function avancar() { vista.goForward() }
    function recarregar() {
        if (!vazia)
            vista.reload()
    }

    WebEngineProfile {
        id: perfil
        offTheRecord: true
        httpCacheType: WebEngineProfile.MemoryHttpCache
        persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
    }

    // A refused page leaves the view blank with the reason shown.
    function recusarPagina(motivo) {
        Qt.callLater(function() {
            raiz.limpar()
            raiz.mensagem = motivo
        })
    }

    FiltroRastreadores {
        id: filtro
        perfil: perfil
        onPaginaBloqueada: (endereco, motivo) => raiz.recusarPagina(motivo)
    }

    WebEngineView {
        id: vista
        anchors.fill: parent
        anchors.margins: 1
        Accessible.name: "Página"
        profile: perfil
        // The engine's own error pages are in English: a failure is said in the tool instead.
        settings.errorPageEnabled: false
        // Refusing a page here, before the engine follows it, also keeps it
        // from opening a connection ahead of the request (as it does for a
        // redirect); the filter below still holds every request.
        onNavigationRequested: (pedido) => {
            if (!filtro.bloqueia(pedido.url))
                return
            pedido.reject()
            if (pedido.isMainFrame)
                raiz.recusarPagina(filtro.motivo(pedido.url))
        }
        onUrlChanged: {
            var endereco = String(url)
            if (!/^https?:/i.test(endereco) || !Workspace.politicaPermite(endereco))
                return
            raiz.ultimoCarregado = endereco
            raiz.paginaMudou(endereco)
        }
        onLoadingChanged: (pedido) => {
            if (pedido.status === WebEngineView.LoadStartedStatus) {
                raiz.enderecoEsgotado = String(pedido.url)
                limite.restart()
                return
            }
            limite.stop()
            if (pedido.status === WebEngineView.LoadFailedStatus
                    || (pedido.status === WebEngineView.LoadStoppedStatus && !raiz.esgotado))
                raiz.falhou(raiz.motivoDaFalha(pedido))
        }
    }

    Rectangle {
        objectName: "indicadorCarregamento"
        visible: vista.loading
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 1
        height: 3
        width: (parent.width - 2) * Math.max(vista.loadProgress, 5) / 100
        color: Theme.teal
        Accessible.role: Accessible.ProgressBar
        Accessible.name: "Carregando"
    }

    Timer {
        id: limite
        interval: raiz.limiteMs
        onTriggered: {
            vista.stop()
            raiz.esgotado = true
            raiz.mensagem = "A página não respondeu em 60 segundos. O carregamento foi interrompido."
        }
    }

    Rectangle {
        visible: raiz.vazia && !vista.loading
        anchors.fill: parent
        anchors.margins: 1
        radius: raiz.radius
        color: Theme.superficie
        Column {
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
}
