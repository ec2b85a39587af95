import QtQuick
import QtTest
import Kestrova
import Kestrova.Models
import Kestrova.Teste

// "Executar agentes de verdade" on the real screens: the switch on Agentes,
// then approved steps of fake agent tools started in real sandboxes, their
// lines in the run panel, one cancelled, one failed, one completed, and the
// four audit actions.
Item {
    id: raiz
    width: 1280
    height: 800

    Component {
        id: cEspaco
        Espaco { anchors.fill: parent }
    }

    function achar(item, nome) {
        if (!item)
            return null
        if (item.objectName === nome)
            return item
        var filhos = item.children || []
        for (var i = 0; i < filhos.length; ++i) {
            var achado = achar(filhos[i], nome)
            if (achado)
                return achado
        }
        return null
    }

    // A visible plain Text item whose text holds `trecho`.
    function acharTextoCom(item, trecho) {
        if (!item || !item.visible)
            return null
        if (item.truncated !== undefined && typeof item.text === "string" && item.text.indexOf(trecho) >= 0)
            return item
        var filhos = item.children || []
        for (var i = 0; i < filhos.length; ++i) {
            var achado = acharTextoCom(filhos[i], trecho)
            if (achado)
                return achado
        }
        return null
    }

    TestCase {
        id: caso
        name: "Execucao"
        when: windowShown

        property var espaco

        function init() {
            Interface.paleta = false
            Interface.detalhe = ""
            espaco = createTemporaryObject(cEspaco, raiz)
        }

        function cleanup() {
            Workspace.execucao.ativa = false
        }

        function abrirNoFluxo() {
            Interface.secao = "Ferramentas"
            Workspace.modulo = "Fluxo"
            Workspace.autorizaTrecho = true
            Workspace.comando = "/fluxo planejar ajustar o painel de doses"
            Workspace.enviarComando()
            compare(Workspace.fase, "aguardando aprovação do passo 1")
            tryVerify(function() { return achar(espaco, "painelExecucao") !== null }, 3000)
            return achar(espaco, "painelExecucao")
        }

        // Scrolled into view first, as a user would, then clicked. What a step
        // brings is laid out over several frames (more on a busy machine), and
        // each pushes the button down: it is clicked once it has stayed in the
        // window, at the same place, for a few polls.
        function clicar(painel, nome) {
            var botao = achar(painel, nome)
            verify(botao && botao.visible, nome)
            var pagina = null
            for (var p = botao.parent; p && !pagina; p = p.parent) {
                if (p.mostrar !== undefined && p.contentY !== undefined)
                    pagina = p
            }
            var ultimo = ""
            var estavel = 0
            tryVerify(function() {
                if (pagina)
                    pagina.mostrar(botao)
                var topo = botao.mapToItem(null, 0, 0).y
                var lugar = topo + "/" + (pagina ? pagina.contentHeight : 0)
                estavel = lugar === ultimo ? estavel + 1 : 0
                ultimo = lugar
                return estavel >= 3 && topo >= 0 && topo + botao.height <= raiz.height
            }, 10000, nome + " settled in the window")
            waitForRendering(botao)
            mouseClick(botao)
        }

        function acoesDeAgente() {
            var modelo = Workspace.painelAuditoria.modelo
            var acoes = []
            for (var i = modelo.count - 1; i >= 0; --i) {
                var acao = modelo.linha(i).acao
                if (acao.indexOf("agente.") === 0)
                    acoes.push(acao)
            }
            return acoes
        }

        function test_oInterruptorFicaNaTelaDeAgentes() {
            Apoio.instalarAgente("cursor-agent", "true")
            Interface.secao = "Agentes"
            tryVerify(function() { return achar(espaco, "executarDeVerdade") !== null }, 3000)
            var chave = achar(espaco, "executarDeVerdade")
            verify(!chave.checked, "off at start")
            verify(acharTextoCom(espaco, "nenhum agente é chamado"))
            mouseClick(chave)
            verify(Workspace.execucao.ativa)
            tryVerify(function() { return Workspace.execucao.verificado }, 20000)
            // Where bubblewrap works (as in CI) the screen says so; never skipped.
            compare(achar(espaco, "estadoSandbox").text, "O sandbox (bubblewrap) pode rodar neste computador.")
            compare(achar(espaco, "ferramenta_cursor").texto, "Cursor (cursor-agent): instalada")
            compare(achar(espaco, "ferramenta_claude").texto, "Claude (claude): não instalada")
            mouseClick(chave)
            verify(!Workspace.execucao.ativa)
        }

        // The chooser's own screens come from Qt's dialog modules; a missing one
        // leaves the button doing nothing, with only a warning on the terminal.
        function test_seletorDePastaAbre() {
            Interface.secao = "Agentes"
            tryVerify(function() { return achar(espaco, "escolherPasta") !== null }, 3000)
            var dialogo = achar(espaco, "cartaoExecucaoReal").escolhaPasta
            mouseClick(achar(espaco, "escolherPasta"))
            tryVerify(function() { return dialogo.visible }, 5000, "the folder chooser opened")
            dialogo.reject()
            tryVerify(function() { return !dialogo.visible })
            compare(Workspace.execucao.pasta, "")
        }

        function test_passosReaisNoPainel() {
            Apoio.instalarAgente("cursor-agent", "trap '' TERM; echo pronto-para-cancelar; while :; do sleep 1; done")
            Workspace.execucao.ativa = true
            var painel = abrirNoFluxo()
            // What will leave is on screen before the approval.
            tryVerify(function() { return achar(painel, "cartaoSandbox").visible })
            verify(acharTextoCom(painel, "Agente: Cursor"))
            verify(acharTextoCom(painel, "Destino: provedor externo cursor"))
            verify(achar(painel, "cartaoHosts").text.indexOf("Hosts permitidos: ") === 0)
            verify(!achar(painel, "painelNadaIniciado").visible, "nothing says that nothing runs")

            // Cancelled.
            Workspace.aprovarPasso()
            compare(Workspace.transcricao, "Passo 1 iniciado no sandbox de Cursor.")
            tryVerify(function() { return acharTextoCom(achar(painel, "linhasAgente"), "pronto-para-cancelar") !== null },
                      20000, "the line streamed into the panel")
            verify(acharTextoCom(painel, "cursor-agent -p "), "the invocation's public description")
            clicar(painel, "cancelarPasso")
            tryCompare(Workspace, "fase", "parado: O passo foi cancelado e o sandbox encerrado.", 20000)

            // Failed.
            Apoio.instalarAgente("cursor-agent", "echo vai-falhar; exit 1")
            clicar(painel, "tentarDeNovo")
            compare(Workspace.fase, "aguardando aprovação do passo 1")
            Workspace.aprovarPasso()
            tryCompare(Workspace, "fase", "parado: O agente terminou com o código 1.", 20000)
            // The list draws a new row on its next frame.
            tryVerify(function() { return acharTextoCom(achar(painel, "linhasAgente"), "vai-falhar") !== null })

            // Completed.
            Apoio.instalarAgente("cursor-agent", "echo 'Plano do agente pronto'")
            Workspace.comando = "/fluxo retomar"
            Workspace.enviarComando()
            compare(Workspace.fase, "aguardando aprovação do passo 1")
            Workspace.aprovarPasso()
            tryCompare(Workspace, "fase", "aguardando aprovação do passo 2", 20000)
            compare(Workspace.transcricao, "Passo 1 concluído no sandbox de Cursor.")
            verify(acharTextoCom(painel, "Saída do passo"))
            // The trail is the engine's for the whole file: this test's events are its last ones.
            compare(acoesDeAgente().slice(-6), ["agente.iniciar", "agente.cancelar", "agente.iniciar", "agente.falhar",
                                      "agente.iniciar", "agente.concluir"])
        }

        function test_oQueOAgenteEscreveuSeCopia() {
            Apoio.instalarAgente("cursor-agent", "echo 'linha escrita' > notas.txt; echo escrito")
            Workspace.execucao.ativa = true
            var painel = abrirNoFluxo()
            Workspace.aprovarPasso()
            tryCompare(Workspace, "fase", "aguardando aprovação do passo 2", 20000)
            tryVerify(function() { return achar(painel, "escritoPeloAgente").visible })
            verify(acharTextoCom(painel, "• notas.txt · criado"))
            verify(achar(painel, "diffAgente").text.indexOf("+linha escrita") >= 0)
            clicar(painel, "copiarDiff")
            compare(Apoio.textoDaArea(), Workspace.execucao.diff)
            compare(achar(painel, "respostaCopia").text, "Diff copiado para a área de transferência.")
        }
    }
}
