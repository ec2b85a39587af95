import QtQuick
import QtTest
import QtWebEngine
import Kestrova
import Kestrova.Models
import Kestrova.Teste

// The two private web views: the console page with its injected script,
// and the browser tool that loads only vetted, new addresses.
Item {
    id: raiz
    width: 1100
    height: 800

    Component {
        id: cConsole
        FrontendWeb { width: 800; height: 600 }
    }
    Component {
        id: cNavegador
        NavegadorTool { width: 900 }
    }

    TestCase {
        name: "Web"
        when: windowShown

        readonly property string dadosLocais: decodeURIComponent(String(Apoio.dados).replace(/^file:\/\//, ""))

        function carregada(vista) {
            tryVerify(function() { return vista.loadProgress === 100 && !vista.loading }, 20000)
        }

        // Runs a script in the page and waits for its answer.
        function avaliar(vista, script) {
            var resposta = { pronto: false, valor: undefined }
            vista.runJavaScript(script, function(valor) { resposta.valor = valor; resposta.pronto = true })
            tryVerify(function() { return resposta.pronto }, 10000)
            return resposta.valor
        }

        function test_scriptTrocaSoOsIdsQueExistem() {
            var vista = createTemporaryObject(cConsole, raiz, { diretorio: dadosLocais, pagina: "kestrova-console://app/console_so_testes.html" })
            carregada(vista)
            var estado = JSON.parse(avaliar(vista, "JSON.stringify({" +
                "teste: document.getElementById('n-test').textContent," +
                "atributo: document.getElementById('n-test').hasAttribute('data-n')," +
                "fonte: document.getElementById('n-test').style.fontSize," +
                "outro: document.getElementById('outro').textContent," +
                "outroAtributo: document.getElementById('outro').getAttribute('data-n')," +
                "chipUltimo: document.getElementById('chip-testes').lastChild.textContent," +
                "chipPrimeiro: document.getElementById('chip-testes').firstChild.textContent})"))
            compare(estado.teste, "indisponível")
            compare(estado.atributo, false)
            compare(estado.fonte, "26px")
            compare(estado.outro, "7")
            compare(estado.outroAtributo, "7")
            compare(estado.chipUltimo, "sem medição offline")
            compare(estado.chipPrimeiro, "●")
        }

        function test_paginaSemIdsFicaComoEra() {
            var vista = createTemporaryObject(cConsole, raiz, { diretorio: dadosLocais, pagina: "kestrova-console://app/console_sem_ids.html" })
            carregada(vista)
            compare(avaliar(vista, "document.body.innerHTML.trim()"),
                    "<p id=\"numero\" data-n=\"3\">3</p><span class=\"chip\">chip sem id</span>")
        }

        function test_semFrontendMostraAPaginaReserva() {
            var vista = createTemporaryObject(cConsole, raiz, { pagina: "" })
            carregada(vista)
            compare(avaliar(vista, "document.body.textContent"), "Frontend ausente neste build.")
            compare(avaliar(vista, "document.body.getAttribute('style')"),
                    "background:#05060a;color:#8b93a7;font:15px system-ui;padding:40px")
        }

        function test_consoleDoAppAchaOFrontendInstalado() {
            compare(String(Interface.paginaConsole()), "kestrova-console://app/index.html")
            var vista = createTemporaryObject(cConsole, raiz)
            verify(/\/share\/kestrova\/Frontend$/.test(vista.servidor.diretorioPadrao), vista.servidor.diretorioPadrao)
            carregada(vista)
            compare(avaliar(vista, "document.getElementById('n-mod').textContent"), "indisponível")
            compare(avaliar(vista, "document.getElementById('n-ag').hasAttribute('data-n')"), false)
        }

        // A front end planted above the working directory is never the console.
        function test_frontendPlantadoAcimaNaoCarrega() {
            var anterior = Apoio.plantarFrontendAcima()
            try {
                compare(String(Interface.paginaConsole()), "kestrova-console://app/index.html")
                var vista = createTemporaryObject(cConsole, raiz)
                carregada(vista)
                compare(avaliar(vista, "document.getElementById('plantado') === null"), true)
                compare(avaliar(vista, "document.getElementById('n-mod').textContent"), "indisponível")
            } finally {
                Apoio.voltarAoDiretorio(anterior)
            }
        }

        // The page's own style, script and image load through the console
        // scheme; no file of the disk does, by file URL, by a link out of the
        // directory, by "..", or by navigating there.
        function test_consoleSoLeOsPropriosArquivos() {
            var vista = createTemporaryObject(cConsole, raiz,
                                              { diretorio: Apoio.consoleDeTeste(),
                                                pagina: "kestrova-console://app/index.html" })
            carregada(vista)
            tryVerify(function() { return avaliar(vista, "window.imagemCarregada === true") }, 10000)
            compare(avaliar(vista, "getComputedStyle(document.getElementById('marca')).color"), "rgb(1, 2, 3)")
            compare(avaliar(vista, "document.getElementById('js').textContent"), "carregado")
            compare(avaliar(vista, "document.getElementById('n-mod').textContent"), "indisponível")

            var recusadosAntes = vista.servidor.recusados
            avaliar(vista, "window.tentativas = {}; [" +
                "'file:///etc/hostname', 'kestrova-console://app/segredo.txt'," +
                "'kestrova-console://app/%2e%2e/%2e%2e/%2e%2e/etc/hostname'," +
                "'kestrova-console://app/css/..%2f..%2fsegredo.txt'," +
                "'kestrova-console://outro/index.html'].forEach(function(u) {" +
                "  fetch(u).then(function(r) { return r.text() }).then(" +
                "    function(t) { window.tentativas[u] = 'lido:' + t }," +
                "    function() { window.tentativas[u] = 'recusado' }) });" +
                "var x = new XMLHttpRequest(); try { x.open('GET', 'file:///etc/hostname', false); x.send();" +
                "  window.tentativas.xhr = 'lido:' + x.responseText } catch (e) { window.tentativas.xhr = 'recusado' };" +
                "['segredo.txt', 'css/..%2f..%2fsegredo.txt', '%2e%2e/%2e%2e/%2e%2e/etc/hostname'].forEach(function(u) {" +
                "  var i = document.createElement('img'); i.src = u; document.body.appendChild(i) }); true")
            tryVerify(function() { return avaliar(vista, "Object.keys(window.tentativas).length") === 6 }, 10000)
            var tentativas = avaliar(vista, "JSON.stringify(window.tentativas)")
            verify(tentativas.indexOf("lido:") < 0, tentativas)
            // The images of the link out and of the climbs reached the scheme
            // and were refused there.
            tryVerify(function() { return vista.servidor.recusados >= recusadosAntes + 3 }, 5000)

            avaliar(vista, "location.href = 'file:///etc/hostname'; true")
            wait(500)
            compare(String(vista.url), "kestrova-console://app/index.html")
            compare(avaliar(vista, "document.getElementById('js').textContent"), "carregado")
        }

        function test_enderecoForaDoEsquemaCaiNaPaginaReserva() {
            var vista = createTemporaryObject(cConsole, raiz, { pagina: Apoio.dados + "/console_so_testes.html" })
            carregada(vista)
            compare(avaliar(vista, "document.body.textContent"), "Frontend ausente neste build.")
        }

        function test_nadaDaPaginaSobreviveAVista() {
            var pagina = "kestrova-console://app/console_so_testes.html"
            var primeira = createTemporaryObject(cConsole, raiz, { diretorio: dadosLocais, pagina: pagina })
            carregada(primeira)
            compare(avaliar(primeira, "localStorage.setItem('marca', 'x'); sessionStorage.setItem('marca', 'y'); localStorage.getItem('marca')"), "x")
            primeira.destroy()
            wait(100)
            var segunda = createTemporaryObject(cConsole, raiz, { diretorio: dadosLocais, pagina: pagina })
            carregada(segunda)
            compare(avaliar(segunda, "String(localStorage.getItem('marca')) + '/' + String(sessionStorage.getItem('marca'))"), "null/null")
        }

        function test_abrirDuasVezesCarregaUmaVez() {
            var ferramenta = createTemporaryObject(cNavegador, raiz)
            var web = ferramenta.web
            var antes = Apoio.paginasServidas()
            Workspace.endereco = "http://127.0.0.1:" + Apoio.porta + "/"
            ferramenta.abrir()
            compare(web.carregamentos, 1)
            carregada(web.vista)
            ferramenta.abrir()
            compare(web.carregamentos, 1)
            wait(300)
            compare(Apoio.paginasServidas() - antes, 1)
            compare(web.ultimoCarregado, "http://127.0.0.1:" + Apoio.porta + "/")
        }

        function test_enderecoBloqueadoNaoCarrega() {
            var ferramenta = createTemporaryObject(cNavegador, raiz)
            var web = ferramenta.web
            Workspace.endereco = "https://ads.doubleclick.net/pixel"
            ferramenta.abrir()
            compare(web.carregamentos, 0)
            compare(web.ultimoCarregado, "")
            // Asked directly, the view checks the policy itself once more.
            verify(!web.abrir("https://ads.doubleclick.net/pixel"))
            verify(!web.abrir(""))
            compare(web.carregamentos, 0)
        }

        function test_carregamentoLentoParaNoLimite() {
            var ferramenta = createTemporaryObject(cNavegador, raiz)
            var web = ferramenta.web
            web.limiteMs = 50
            verify(web.abrir("http://127.0.0.1:" + Apoio.porta + "/lento"))
            tryVerify(function() { return web.mensagem !== "" }, 5000)
            compare(web.mensagem, "A página não respondeu em 60 segundos. O carregamento foi interrompido.")
        }
    }
}
