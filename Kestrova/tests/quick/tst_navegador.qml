import QtQuick
import QtTest
import Kestrova
import Kestrova.Models
import Kestrova.Teste

// The browser tool as a browser: the block list holds for every request the
// page makes, and the controls, the address field and the time-out behave.
Item {
    id: raiz
    width: 1100
    height: 900

    Component {
        id: cNavegador
        NavegadorTool { width: 1000 }
    }

    TestCase {
        name: "Navegador"
        when: windowShown

        readonly property string site: "http://127.0.0.1:" + Apoio.porta

        function carregada(web) {
            tryVerify(function() { return web.vista.loadProgress === 100 && !web.vista.loading }, 20000)
        }

        function avaliar(vista, script) {
            var resposta = { pronto: false, valor: undefined }
            vista.runJavaScript(script, function(valor) { resposta.valor = valor; resposta.pronto = true })
            tryVerify(function() { return resposta.pronto }, 10000)
            return resposta.valor
        }

        function botao(ferramenta, nome) {
            var achado = findChild(ferramenta, nome)
            verify(achado !== null, nome)
            return achado
        }

        // Addresses as the engine hands them to the filter.
        function test_filtroDecideOHostDoPedido_data() {
            return [
                { tag: "rastreador", url: "https://www.googletagmanager.com/gtm.js", bloqueia: true },
                { tag: "subdominio fundo", url: "http://a.b.stats.doubleclick.net:8080/x", bloqueia: true },
                { tag: "maiusculas", url: "HTTPS://Connect.Facebook.NET/", bloqueia: true },
                { tag: "ponto final", url: "https://hotjar.com./", bloqueia: true },
                { tag: "websocket", url: "wss://ws.hotjar.com/", bloqueia: true },
                { tag: "so as letras", url: "https://notdoubleclick.net/", bloqueia: false },
                { tag: "site local", url: site + "/", bloqueia: false },
                { tag: "ipv6 local", url: "http://[::1]:8080/", bloqueia: false },
                { tag: "idn", url: "https://xn--bcher-kva.example/", bloqueia: false },
                { tag: "sem host", url: "data:text/html,oi", bloqueia: false },
                { tag: "blob", url: "blob:" + site + "/abc", bloqueia: false }
            ]
        }
        function test_filtroDecideOHostDoPedido(caso) {
            var web = createTemporaryObject(cNavegador, raiz).web
            compare(web.filtro.bloqueia(caso.url), caso.bloqueia)
        }

        function test_subRecursosDeRastreadorNaoSaem() {
            var ferramenta = createTemporaryObject(cNavegador, raiz)
            var web = ferramenta.web
            var antes = Apoio.conexoesAoRastreador()
            var permitidos = Apoio.pedidos("/permitido.png")
            verify(web.abrir(site + "/com-rastreador"))
            carregada(web)
            compare(avaliar(web.vista, "document.getElementById('pronta').textContent"), "ok")
            // The allowed image of the same page did load: the page ran as usual.
            tryVerify(function() { return Apoio.pedidos("/permitido.png") > permitidos }, 5000)
            // Script, stylesheet, image and fetch refused by the filter; the two
            // frames (one through a redirect) are refused as navigations.
            tryVerify(function() { return web.filtro.bloqueados >= 4 }, 5000)
            // The page reports when each tracker-bound sub-resource has settled.
            tryVerify(function() {
                var resolvidos = avaliar(web.vista, "resolvidos")
                return ["s", "c", "i", "f"].every(function(o) { return resolvidos.indexOf(o) >= 0 })
            }, 10000)
            compare(Apoio.conexoesAoRastreador() - antes, 0)
            compare(web.mensagem, "")
            compare(web.ultimoCarregado, site + "/com-rastreador")
        }

        // An allowed image and script whose answer is a redirect to a tracker:
        // the filter is not always shown that request; the filtering proxy
        // refuses it by name.
        function test_subRecursoRedirecionadoNaoChegaAoRastreador() {
            var web = createTemporaryObject(cNavegador, raiz).web
            var antes = Apoio.conexoesAoRastreador()
            var imagens = Apoio.pedidos("/redireciona-imagem")
            var scripts = Apoio.pedidos("/redireciona-script")
            verify(web.abrir(site + "/subrecurso-redirecionado"))
            carregada(web)
            tryVerify(function() {
                return Apoio.pedidos("/redireciona-imagem") > imagens && Apoio.pedidos("/redireciona-script") > scripts
            }, 5000)
            // Both requests have ended before counting what reached the tracker.
            tryVerify(function() {
                var falhas = avaliar(web.vista, "document.getElementById('falhas').textContent")
                return falhas.indexOf("i") >= 0 && falhas.indexOf("s") >= 0
            }, 10000)
            compare(Apoio.conexoesAoRastreador() - antes, 0)
            compare(Apoio.pedidosAoSuperior("doubleclick") + Apoio.pedidosAoSuperior("googletagmanager"), 0)
            compare(web.mensagem, "")
            compare(web.ultimoCarregado, site + "/subrecurso-redirecionado")
        }

        // Every request of the engine goes through the filtering proxy, loopback
        // included: the page on 127.0.0.1 arrives through it, an outside name
        // (which only the proxy can place) goes out, through the user's own
        // proxy when there is one, while the redirect to a tracker beside it is
        // refused by name, and nothing reaches the tracker through any path.
        function test_todoPedidoPassaPeloProxyFiltrante() {
            var web = createTemporaryObject(cNavegador, raiz).web
            var antes = Apoio.conexoesAoRastreador()
            var recusadas = Apoio.recusasNoProxy("pixel.doubleclick.net:" + Apoio.portaRastreador)
            var bloqueados = web.filtro.bloqueados
            var pagina = Apoio.pedidosPeloProxy("/pelo-proxy")
            var fora = function() {
                return Apoio.comSuperior ? Apoio.pedidosAoSuperior("http://imagens.exemplo.test/fora.png")
                                         : Apoio.pedidosPeloProxy("/fora.png")
            }
            var foraAntes = fora()
            verify(web.abrir(site + "/pelo-proxy"))
            carregada(web)
            compare(Apoio.pedidosPeloProxy("/pelo-proxy") - pagina, 1)
            tryVerify(function() { return fora() > foraAntes }, 10000)
            // Refused by the proxy or, when it saw the redirect, by the filter first.
            tryVerify(function() {
                return Apoio.recusasNoProxy("pixel.doubleclick.net:" + Apoio.portaRastreador) > recusadas
                       || web.filtro.bloqueados > bloqueados
            }, 10000)
            // The page reports when the image redirected to a tracker has settled.
            tryVerify(function() {
                return avaliar(web.vista, "document.getElementById('resolvidos').textContent").indexOf("i") >= 0
            }, 10000)
            compare(Apoio.conexoesAoRastreador() - antes, 0)
            compare(Apoio.pedidosAoSuperior("doubleclick"), 0)
            // The loopback site itself never goes to the user's proxy, and the
            // engine never goes there on its own.
            compare(Apoio.pedidosAoSuperior("127.0.0.1"), 0)
            compare(Apoio.pedidosAoSuperiorSemFiltro(), 0)
        }

        // A redirect, an address set on the view itself and a followed link:
        // the page is refused, nothing reaches the tracker and the view is cleared.
        function test_paginaDeRastreadorNaoCarrega_data() {
            return [
                { tag: "redirecionamento", inicio: "/redireciona", alvo: "",
                  motivo: "Rastreador bloqueado: stats.doubleclick.net." },
                { tag: "endereco direto", inicio: "", alvo: "http://www.hotjar.com/",
                  motivo: "Rastreador bloqueado: www.hotjar.com." },
                { tag: "link", inicio: "/links", alvo: "#rastreador",
                  motivo: "Rastreador bloqueado: www.hotjar.com." }
            ]
        }
        function test_paginaDeRastreadorNaoCarrega(caso) {
            var ferramenta = createTemporaryObject(cNavegador, raiz)
            var web = ferramenta.web
            var antes = Apoio.conexoesAoRastreador()
            Workspace.endereco = site + "/"
            if (caso.inicio !== "")
                verify(web.abrir(site + caso.inicio))
            if (caso.alvo === "#rastreador") {
                tryVerify(function() { return avaliar(web.vista, "document.getElementById('rastreador') !== null") }, 10000)
                avaliar(web.vista, "document.getElementById('rastreador').click(); true")
            } else if (caso.alvo !== "") {
                web.vista.url = caso.alvo
            }
            tryCompare(web, "mensagem", caso.motivo, 10000)
            tryVerify(function() { return web.vazia && !web.carregando }, 10000)
            compare(web.ultimoCarregado, "")
            verify(Workspace.endereco.indexOf("hotjar") < 0 && Workspace.endereco.indexOf("doubleclick") < 0,
                   Workspace.endereco)
            // The refusal above is the navigation's settled end: no request left.
            compare(Apoio.conexoesAoRastreador() - antes, 0)
        }

        function test_campoSegueLinksERedirecionamentos() {
            var ferramenta = createTemporaryObject(cNavegador, raiz)
            var web = ferramenta.web
            Workspace.endereco = site + "/redireciona-local"
            ferramenta.abrir()
            tryCompare(Workspace, "endereco", site + "/outra", 10000)
            carregada(web)
            compare(web.ultimoCarregado, site + "/outra")

            verify(web.abrir(site + "/links"))
            tryVerify(function() { return avaliar(web.vista, "document.getElementById('interno') !== null") }, 10000)
            compare(Workspace.endereco, site + "/links")
            avaliar(web.vista, "document.getElementById('interno').click(); true")
            tryCompare(Workspace, "endereco", site + "/outra", 10000)
            // The field now names the page shown: opening it again loads nothing.
            var carregamentos = web.carregamentos
            ferramenta.abrir()
            compare(web.carregamentos, carregamentos)
        }

        function test_voltarAvancarRecarregar() {
            var ferramenta = createTemporaryObject(cNavegador, raiz)
            var web = ferramenta.web
            var voltar = botao(ferramenta, "voltar")
            var avancar = botao(ferramenta, "avancar")
            var recarregar = botao(ferramenta, "recarregar")
            verify(!voltar.enabled && !avancar.enabled && !recarregar.enabled)

            verify(web.abrir(site + "/"))
            carregada(web)
            verify(web.abrir(site + "/outra"))
            carregada(web)
            tryVerify(function() { return voltar.enabled })
            verify(!avancar.enabled)

            mouseClick(voltar)
            tryCompare(Workspace, "endereco", site + "/", 10000)
            carregada(web)
            tryVerify(function() { return avancar.enabled })
            mouseClick(avancar)
            tryCompare(Workspace, "endereco", site + "/outra", 10000)
            carregada(web)

            var pedidos = Apoio.pedidos("/outra")
            tryVerify(function() { return recarregar.enabled })
            mouseClick(recarregar)
            tryVerify(function() { return Apoio.pedidos("/outra") === pedidos + 1 }, 10000)
            carregada(web)
        }

        function test_indicadorETentarDeNovoAposOLimite() {
            var ferramenta = createTemporaryObject(cNavegador, raiz)
            var web = ferramenta.web
            var indicador = findChild(web, "indicadorCarregamento")
            var carregando = botao(ferramenta, "carregando")
            var tentar = botao(ferramenta, "tentarDeNovo")
            var pedidos = Apoio.pedidos("/lento")
            web.limiteMs = 400
            verify(web.abrir(site + "/lento"))
            tryVerify(function() { return indicador.visible && carregando.visible }, 5000)
            verify(!tentar.visible)
            tryCompare(web, "mensagem", "A página não respondeu em 60 segundos. O carregamento foi interrompido.", 5000)
            tryVerify(function() { return tentar.visible && !indicador.visible })
            tryVerify(function() { return Apoio.pedidos("/lento") === pedidos + 1 }, 5000)

            mouseClick(tentar)
            compare(web.mensagem, "")
            verify(!tentar.visible)
            tryVerify(function() { return Apoio.pedidos("/lento") === pedidos + 2 }, 5000)
            tryCompare(web, "esgotado", true, 5000)
        }

        function test_enderecoBloqueadoLimpaAPaginaAnterior() {
            var ferramenta = createTemporaryObject(cNavegador, raiz)
            var web = ferramenta.web
            Workspace.endereco = site + "/"
            ferramenta.abrir()
            carregada(web)
            verify(!web.vazia)

            Workspace.endereco = "https://ads.doubleclick.net/pixel"
            ferramenta.abrir()
            compare(Workspace.navegacao, "Rastreador bloqueado: ads.doubleclick.net.")
            tryVerify(function() { return web.vazia }, 10000)
            compare(web.ultimoCarregado, "")
            compare(Workspace.endereco, "https://ads.doubleclick.net/pixel")

            // The page that was cleared opens again when asked for.
            var carregamentos = web.carregamentos
            Workspace.endereco = site + "/"
            ferramenta.abrir()
            compare(web.carregamentos, carregamentos + 1)
            carregada(web)
            verify(!web.vazia)
        }
    }
}
