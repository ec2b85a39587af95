import QtQuick
import QtTest
import Kestrova
import Kestrova.Models
import Kestrova.Teste

// What a new user trips on, driven by keyboard and mouse at the smallest
// window size: shortcuts from any focus, the pulled remote request, a failed
// page load, a link at the top of the page, switch hit areas, the focus ring
// after Escape, Portuguese labels, stale status lines and empty input.
Item {
    id: raiz
    width: 1080
    height: 700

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
        if (item.contentItem && item.contentItem !== item) {
            var dentro = achar(item.contentItem, nome)
            if (dentro)
                return dentro
        }
        return null
    }

    // Every text drawn under `item`, except under the items named in `fora`.
    function textos(item, fora) {
        var todos = []
        if (!item || (fora && fora.indexOf(item.objectName) >= 0) || item.visible === false)
            return todos
        if (typeof item.text === "string" && item.text !== "")
            todos.push(item.text)
        if (typeof item.texto === "string" && item.texto !== "")
            todos.push(item.texto)
        var filhos = item.children || []
        for (var i = 0; i < filhos.length; ++i)
            todos = todos.concat(textos(filhos[i], fora))
        return todos
    }

    TestCase {
        name: "Tropecos"
        when: windowShown

        property var espaco
        readonly property string site: "http://127.0.0.1:" + Apoio.porta

        function focado() { return raiz.Window.window.activeFocusItem }

        function init() {
            Interface.paleta = false
            Interface.detalhe = ""
            Interface.secao = "Hoje"
            espaco = createTemporaryObject(cEspaco, raiz)
            verify(espaco)
            waitForRendering(espaco)
        }

        function cleanup() {
            Workspace.desligarRemoto()
            Workspace.aprovarRemoto = false
            Workspace.autorizaTrecho = false
        }

        function abrirFerramenta(valor, nome) {
            Workspace.modulo = valor
            Interface.secao = "Ferramentas"
            tryVerify(function() { return achar(espaco, nome) !== null })
            waitForRendering(espaco)
            return achar(espaco, nome)
        }

        function pagina() { return achar(espaco, "secaoAtual").item }

        function test_atalhosDeUmCampoSomenteLeitura_data() {
            return [
                { tag: "Ctrl+1", secao: "Hoje" }, { tag: "Ctrl+2", secao: "Apps" },
                { tag: "Ctrl+3", secao: "Agentes" }, { tag: "Ctrl+4", secao: "Ferramentas" },
                { tag: "Ctrl+6", secao: "Console web" },
            ]
        }

        function test_atalhosDeUmCampoSomenteLeitura(dado) {
            keySequence("Ctrl+5")
            tryCompare(Interface, "secao", "Segurança")
            tryVerify(function() { return achar(espaco, "manifesto") !== null })
            var manifesto = achar(espaco, "manifesto")
            manifesto.forceActiveFocus(Qt.TabFocusReason)
            verify(manifesto.activeFocus)
            keySequence(dado.tag)
            tryCompare(Interface, "secao", dado.secao)
        }

        function test_atalhosAparecemNaBarraENaPaleta() {
            var entrada = achar(espaco.barraLateral, "lateralApps")
            compare(entrada.Accessible.description, "Atalho Ctrl+2")
            var modelo = Interface.resultadosModelo
            for (var i = 0; i < 6; ++i)
                compare(modelo.linha(i).atalho, "Ctrl+" + (i + 1))
            compare(modelo.linha(6).atalho, "", "only sections have one")
        }

        function test_ctrl5MostraOTituloEAvisaDaAuditoria() {
            keySequence("Ctrl+5")
            tryCompare(Interface, "secao", "Segurança")
            tryVerify(function() { return focado() && focado().objectName === "irParaAuditoria" })
            compare(pagina().contentY, 0, "the section's title stays in view")
            var ir = focado()
            verify(ir.text.indexOf("Auditoria desta sessão") === 0)
            keyClick(Qt.Key_Space)
            var cartao = achar(espaco, "auditoria")
            tryVerify(function() {
                var topo = cartao.mapToItem(pagina(), 0, 0).y
                return topo >= 0 && topo < pagina().height
            })
            verify(achar(cartao, "manifesto").activeFocus)
        }

        function test_pedidoPuxadoTemUmaAcaoQueAbreOFluxo() {
            // An older run waits for approval.
            Workspace.autorizaTrecho = true
            Workspace.comando = "/fluxo planejar ajustar o shell"
            Workspace.enviarComando()
            compare(Workspace.fase, "aguardando aprovação do passo 1")

            Workspace.aprovarRemoto = true
            Workspace.ligarRemoto()
            verify(Apoio.enviarAoRemoto("revisar o parser de datas"))
            Workspace.puxarPedidoRemoto()
            compare(Workspace.comando, "revisar o parser de datas")
            verify(Workspace.temPedidoPuxado)
            verify(!Workspace.autorizaTrecho)

            var fluxo = abrirFerramenta("Fluxo", "ferramentaFluxo")
            var aviso = achar(fluxo, "pedidoPuxado")
            verify(aviso.visible)
            verify(textos(aviso).indexOf(
                "Pedido copiado para o fluxo. Ele só segue se você marcar o consentimento e aprovar o passo.") >= 0,
                "said where the user lands")
            verify(achar(fluxo, "chipFase").texto.indexOf("fluxo anterior") === 0, "the waiting run is the older one")

            // Still needs the consent, like any typed request.
            mouseClick(achar(fluxo, "abrirFluxoComPedido"))
            compare(Workspace.comando, "/fluxo planejar revisar o parser de datas")
            compare(Workspace.transcricao,
                    "Marque o consentimento explícito antes de abrir o fluxo. O app não fabrica essa autorização.")
            compare(Workspace.fase, "aguardando aprovação do passo 1")
            verify(!aviso.visible, "the field now holds a command")

            Workspace.autorizaTrecho = true
            Workspace.enviarComando()
            compare(Workspace.transcricao, "Fluxo aberto com trecho desidentificado. Aprove o passo antes de qualquer CLI.")
            compare(Workspace.ferramentaFluxo.trecho, "revisar o parser de datas")
            compare(Workspace.ferramentaFluxo.aviso, "")
            compare(achar(fluxo, "chipFase").texto, "aguardando aprovação do passo 1")
        }

        function test_carregamentoQueFalhaDizOMotivo() {
            var navegador = abrirFerramenta("Navegador", "ferramentaNavegador")
            Workspace.endereco = site + "/fecha"
            navegador.abrir()
            var linha = achar(navegador, "navegacao")
            tryCompare(linha, "tipo", "erro", 20000)
            verify(linha.text.indexOf("A página não carregou") === 0, linha.text)
            verify(!/site can|reached|ERR_/i.test(linha.text))
            compare(Workspace.navegador.navegacao.tipo, "erro")
        }

        function test_cliqueNoLinkNoTopoChegaAPagina() {
            var navegador = abrirFerramenta("Navegador", "ferramentaNavegador")
            compare(pagina().contentY, 0)
            var web = navegador.web
            verify(web.abrir(site + "/links"))
            var caixa = null
            tryVerify(function() {
                if (web.vista.loading || web.vista.loadProgress !== 100)
                    return false
                web.vista.runJavaScript(
                    "(function(){var a=document.getElementById('interno');"
                    + "if(!a)return null;var r=a.getBoundingClientRect();return [r.left,r.top,r.width,r.height];})()",
                    function(r) { if (r) caixa = r })
                return caixa !== null
            }, 20000)
            var antes = Apoio.pedidos("/outra")
            mouseClick(web.vista, caixa[0] + caixa[2] / 2, caixa[1] + caixa[3] / 2)
            tryVerify(function() { return Apoio.pedidos("/outra") > antes }, 10000, "the first click follows the link")
            compare(pagina().contentY, 0, "the page did not move under the pointer")
        }

        function test_interruptorSoRespondeASiEAoRotulo() {
            var remoto = abrirFerramenta("Remoto", "ferramentaRemoto")
            var chave = achar(remoto, "aprovarRemoto")
            var centro = chave.mapToItem(remoto, 0, chave.height / 2).y
            Workspace.aprovarRemoto = false
            mouseClick(remoto, remoto.width - 30, centro)
            compare(Workspace.aprovarRemoto, false, "far right of the row")
            mouseClick(chave, 20, chave.height / 2)
            compare(Workspace.aprovarRemoto, true, "the switch itself")
            mouseClick(chave, chave.width - 10, chave.height / 2)
            compare(Workspace.aprovarRemoto, false, "its label")

            var fluxo = abrirFerramenta("Fluxo", "ferramentaFluxo")
            var consentimento = achar(fluxo, "consentimento")
            Workspace.autorizaTrecho = true
            mouseClick(fluxo, fluxo.width - 30, consentimento.mapToItem(fluxo, 0, consentimento.height / 2).y)
            compare(Workspace.autorizaTrecho, true)
        }

        function test_anelVoltaDepoisDoEscape() {
            var entrada = achar(espaco.barraLateral, "lateralAgentes")
            entrada.forceActiveFocus(Qt.TabFocusReason)
            verify(entrada.visualFocus)
            keySequence("Ctrl+K")
            tryCompare(Interface, "paleta", true)
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return focado() === entrada }, 2000)
            verify(entrada.visualFocus, "the palette closed from the keyboard")

            Interface.secao = "Apps"
            tryVerify(function() { return achar(espaco, "ladrilhobot") !== null })
            var ladrilho = achar(espaco, "ladrilhobot")
            ladrilho.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryVerify(function() { return Interface.detalhe === "bot" })
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return focado() === ladrilho }, 2000)
            verify(ladrilho.visualFocus, "the drawer closed from the keyboard")
        }

        function test_rotulosEmPortugues() {
            var fluxo = abrirFerramenta("Fluxo", "ferramentaFluxo")
            Workspace.autorizaTrecho = true
            Workspace.comando = "/fluxo planejar ajustar o shell"
            Workspace.enviarComando()
            waitForRendering(fluxo)
            var painel = achar(fluxo, "painelExecucao")
            // The command line itself is what a tool would be given: raw by nature.
            var vistos = textos(painel, ["painelLinhaDeComando", "painelPrompt"]).join(" | ")
            verify(!/\b(plan|implement|review|external|externalWrite)\b/.test(vistos), vistos)
            verify(vistos.indexOf("risco: externo") >= 0, vistos)
            verify(vistos.indexOf("planejar") >= 0, vistos)

            var remoto = abrirFerramenta("Remoto", "ferramentaRemoto")
            verify(textos(remoto).indexOf("Estado da escuta") >= 0)
        }

        function test_statusAntigoApareceComoPassado() {
            var remoto = abrirFerramenta("Remoto", "ferramentaRemoto")
            var status = achar(remoto, "statusRemoto")
            Workspace.aprovarRemoto = true
            Workspace.ligarRemoto()
            verify(!status.passado)
            Workspace.aprovarRemoto = false
            Workspace.ligarRemoto()
            compare(Workspace.remoto, "Marque a aprovação humana antes de abrir a porta.")
            verify(status.passado, "it does not describe a listener that listens")
            verify(status.Accessible.name.indexOf("Anterior") >= 0)
            Workspace.desligarRemoto()
            verify(!status.passado)
        }

        function test_entradaVaziaNaoEhSucesso() {
            var clinico = abrirFerramenta("Clínico", "ferramentaClinico")
            var bruto = Workspace.textoBruto
            Workspace.textoBruto = "   \n"
            Workspace.desidentificar()
            compare(Workspace.clinico.textoLimpo.tipo, "neutro")
            compare(achar(achar(clinico, "textoLimpo"), "marcaTipo").nome, "info.circle")
            Workspace.textoBruto = bruto
            Workspace.desidentificar()
            compare(Workspace.clinico.textoLimpo.tipo, "sucesso")

            var briefing = Workspace.briefing
            Workspace.briefing = ""
            Workspace.planejarStudio()
            compare(Workspace.ferramentaStudio.studio.tipo, "neutro")
            Workspace.briefing = briefing
        }

        function test_doseExplicaOQueNaoEntendeu() {
            var clinico = abrirFerramenta("Clínico", "ferramentaClinico")
            var detalhe = achar(clinico, "detalheDose")
            Workspace.peso = "10kg"
            Workspace.calcularDose()
            compare(Workspace.resultadoDose, "Números incompletos.")
            verify(detalhe.visible)
            verify(detalhe.text.indexOf("use vírgula ou ponto, sem unidade") >= 0, detalhe.text)
            Workspace.peso = "99999999"
            Workspace.calcularDose()
            verify(Workspace.resultadoDose.indexOf("Calculada") === 0)
            compare(detalhe.tipo, "atencao")
            Workspace.peso = "10"
            Workspace.calcularDose()
            verify(!detalhe.visible)
        }

        function test_resultadoLongoMostraOComeco() {
            var clinico = abrirFerramenta("Clínico", "ferramentaClinico")
            var bruto = Workspace.textoBruto
            Workspace.textoBruto = new Array(10001).join("linha de texto sintético\n")
            Workspace.desidentificar()
            var limpo = achar(clinico, "textoLimpo")
            var mostrar = achar(limpo, "mostrarTudo")
            tryVerify(function() { return mostrar.visible })
            waitForRendering(limpo)
            tryVerify(function() { return limpo.height === limpo.implicitHeight })
            verify(limpo.height < pagina().height, "no more than a screenful")
            pagina().mostrar(mostrar)
            waitForRendering(limpo)
            mouseClick(mostrar)
            verify(limpo.inteiro)
            verify(!mostrar.visible)
            Workspace.textoBruto = bruto
            Workspace.desidentificar()
        }
    }
}
