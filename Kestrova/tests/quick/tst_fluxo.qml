import QtQuick
import QtTest
import Kestrova
import Kestrova.Models
import Kestrova.Teste

// The flow tool's run panel over the real models: what is approved is on
// screen before the approval.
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

    // The visible plain Text item that shows exactly this text.
    function acharTexto(item, texto) {
        if (!item || !item.visible)
            return null
        if (item.truncated !== undefined && item.text === texto)
            return item
        var filhos = item.children || []
        for (var i = 0; i < filhos.length; ++i) {
            var achado = acharTexto(filhos[i], texto)
            if (achado)
                return achado
        }
        return null
    }

    TestCase {
        id: caso
        name: "Fluxo"
        when: windowShown

        property var espaco
        property var painel

        function init() {
            Interface.paleta = false
            Interface.detalhe = ""
            Interface.secao = "Ferramentas"
            Workspace.modulo = "Fluxo"
            espaco = createTemporaryObject(cEspaco, raiz)
            verify(espaco)
            tryVerify(function() { return achar(espaco, "painelExecucao") !== null })
            painel = achar(espaco, "painelExecucao")
        }

        function abrir(pedido) {
            Workspace.autorizaTrecho = true
            Workspace.comando = "/fluxo planejar " + pedido
            Workspace.enviarComando()
            waitForRendering(espaco)
        }

        function mostrado(texto) {
            var item = acharTexto(painel, texto)
            return item !== null && item.width > 0 && item.height > 0
        }

        // With captures asked for, the page is scrolled to its end, where the panel is.
        function capturar(nome) {
            if (Apoio.capturas === "")
                return
            var pagina = achar(espaco, "secaoFerramentas")
            pagina.contentY = Math.max(0, pagina.contentHeight - pagina.height)
            wait(600)
            grabImage(espaco).save(Apoio.capturas + "/" + nome + ".png")
            pagina.contentY = 0
        }

        // Runs first (test names are sorted): the model has no run yet.
        function test_1_mostraOQueCadaAprovacaoFaria() {
            verify(achar(painel, "painelVazio").visible)
            verify(!achar(painel, "painelFluxo").visible)

            abrir("ajustar o shell macOS")
            verify(!achar(painel, "painelVazio").visible)
            verify(mostrado("ajustar o shell macOS"))
            verify(mostrado("Emitido para provedor local cursor."))
            verify(mostrado("Planeje, sem editar arquivos, o seguinte pedido:\najustar o shell macOS"))
            verify(mostrado("cursor-agent -p ajustar o shell macOS --mode plan"))
            verify(mostrado("A guarda de invocação aceitaria esta linha."))
            verify(mostrado("Nada é iniciado: ao aprovar, o passo vira um rascunho local e esta linha de comando não roda."))
            compare(achar(painel, "estadoPasso1").texto, "aguardando aprovação")
            capturar("painelPasso1")

            mouseClick(acharTexto(espaco, "Aprovar passo"))
            compare(Workspace.transcricao, "Passo 1 registrado em modo local. Nenhum agente externo foi chamado.")
            waitForRendering(espaco)
            compare(achar(painel, "estadoPasso1").texto, "concluído")
            verify(mostrado("cursor-agent -p ajustar o shell macOS --mode ask"))

            Workspace.aprovarPasso()
            waitForRendering(espaco)
            // Copilot's review cannot take an excerpt issued for cursor.
            verify(achar(painel, "painelRecusa").visible)
            verify(mostrado("O trecho foi emitido para outro destino."))
            verify(!achar(painel, "painelLinhaDeComando").visible)
            verify(mostrado("Nada é iniciado: ao aprovar, o passo vira um rascunho local."))
            capturar("painelPasso3")

            Workspace.aprovarPasso()
            waitForRendering(espaco)
            verify(!achar(painel, "painelEntrega").visible)
            compare(achar(painel, "estadoPasso3").texto, "concluído")
        }

        function test_2_pedidoRecusadoDeixaOFluxoAnteriorVisivel() {
            abrir("ajustar o shell macOS")
            abrir("revisar paciente Maria Souza, 3 anos")
            compare(Workspace.transcricao, "O pedido não atravessou a fronteira. Envie só texto desidentificado, com consentimento.")
            verify(achar(painel, "painelAviso").visible)
            verify(mostrado("ajustar o shell macOS"))
            verify(mostrado("cursor-agent -p ajustar o shell macOS --mode plan"))
        }

        function test_3_textoLongoEElidido() {
            var longo = ""
            for (var i = 0; i < 6250; ++i)
                longo += "ajustar o shell "
            abrir(longo)
            var prompt = achar(painel, "painelPrompt")
            verify(prompt.visible)
            var texto = prompt.children[0]
            verify(texto.truncated)
            verify(prompt.height < 400)
            verify(achar(painel, "painelLinhaDeComando").height < 300)
            verify(painel.height < 2000)
        }
    }
}
