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
            var vista = createTemporaryObject(cConsole, raiz, { pagina: Apoio.dados + "/console_so_testes.html" })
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
            var vista = createTemporaryObject(cConsole, raiz, { pagina: Apoio.dados + "/console_sem_ids.html" })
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
            verify(String(Interface.paginaConsole()).indexOf("/share/kestrova/Frontend/index.html") > 0)
            var vista = createTemporaryObject(cConsole, raiz)
            carregada(vista)
            compare(avaliar(vista, "document.getElementById('n-mod').textContent"), "indisponível")
            compare(avaliar(vista, "document.getElementById('n-ag').hasAttribute('data-n')"), false)
        }

        function test_nadaDaPaginaSobreviveAVista() {
            var pagina = Apoio.dados + "/console_so_testes.html"
            var primeira = createTemporaryObject(cConsole, raiz, { pagina: pagina })
            carregada(primeira)
            compare(avaliar(primeira, "localStorage.setItem('marca', 'x'); sessionStorage.setItem('marca', 'y'); localStorage.getItem('marca')"), "x")
            primeira.destroy()
            wait(100)
            var segunda = createTemporaryObject(cConsole, raiz, { pagina: pagina })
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
