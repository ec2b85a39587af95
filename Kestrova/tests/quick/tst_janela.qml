import QtQuick
import QtTest
import Kestrova
import Kestrova.Models
import Kestrova.Teste

// The whole window's content over the real models: palette, drawer,
// keyboard and the today screen.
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
        if (item.contentItem && item.contentItem !== item) {
            var dentro = achar(item.contentItem, nome)
            if (dentro)
                return dentro
        }
        return null
    }

    function acharTexto(item, texto) {
        if (!item)
            return null
        if (item.text === texto && item.visible)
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
        name: "Janela"
        when: windowShown

        property var espaco

        function init() {
            Interface.paleta = false
            Interface.detalhe = ""
            Interface.secao = "Hoje"
            Interface.filtro = "Todos"
            espaco = createTemporaryObject(cEspaco, raiz)
            verify(espaco)
            waitForRendering(espaco)
        }

        function test_ctrlKAbreEFechaAPaleta() {
            keySequence("Ctrl+K")
            tryCompare(Interface, "paleta", true)
            // The search field has the focus, so the second Ctrl+K starts there.
            keySequence("Ctrl+K")
            tryCompare(Interface, "paleta", false)
        }

        function test_escapeFechaPaletaEGaveta() {
            Interface.detalhe = "bot"
            Interface.paleta = true
            waitForRendering(espaco)
            keyClick(Qt.Key_Escape)
            compare(Interface.paleta, false)
            compare(Interface.detalhe, "")

            Interface.detalhe = "guard"
            keyClick(Qt.Key_Escape)
            compare(Interface.detalhe, "")
        }

        function test_paletaFiltraMoveEExecuta() {
            keySequence("Ctrl+K")
            tryCompare(Interface, "paleta", true)
            keyClick(Qt.Key_S)
            keyClick(Qt.Key_E)
            keyClick(Qt.Key_G)
            compare(Interface.busca, "seg")
            compare(Interface.resultados.length, 1)
            keyClick(Qt.Key_Return)
            compare(Interface.paleta, false)
            compare(Interface.secao, "Segurança")

            keySequence("Ctrl+K")
            tryCompare(Interface, "paleta", true)
            compare(Interface.busca, "")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(Interface.selecionado, 2)
            keyClick(Qt.Key_Up)
            compare(Interface.selecionado, 1)
            keyClick(Qt.Key_Return)
            compare(Interface.secao, "Apps")
        }

        function test_paletaSemResultadoNaoFazNada() {
            Interface.paleta = true
            waitForRendering(espaco)
            keyClick(Qt.Key_Z)
            keyClick(Qt.Key_Z)
            keyClick(Qt.Key_Z)
            compare(Interface.resultados.length, 0)
            verify(acharTexto(espaco, "Nenhum resultado"))
            keyClick(Qt.Key_Down)
            compare(Interface.selecionado, 0)
            keyClick(Qt.Key_Return)
            compare(Interface.paleta, true)
            compare(Interface.secao, "Hoje")
        }

        function test_cliqueForaFechaAPaleta() {
            Interface.paleta = true
            waitForRendering(espaco)
            mouseClick(espaco, 40, espaco.height - 20)
            compare(Interface.paleta, false)
        }

        function test_gavetaDoConsoleNaoTemTela() {
            Interface.detalhe = "console"
            waitForRendering(espaco)
            var gaveta = achar(espaco, "gaveta")
            verify(achar(gaveta, "semTela").visible)
            verify(!achar(gaveta, "botaoAbrir").visible)
            verify(acharTexto(gaveta, "Módulo sem tela própria ainda. Ele abre aqui quando a integração ao Halcyra terminar."))
            verify(acharTexto(gaveta, "módulo C++"))
            verify(acharTexto(gaveta, "✓ Testes só com dados sintéticos\n✓ Ações externas exigem aprovação\n✓ Auditoria única no KVCore"))

            Interface.detalhe = "media"
            waitForRendering(espaco)
            verify(achar(gaveta, "semTela").visible)
            verify(acharTexto(gaveta, "planejado"))
        }

        function test_gavetaDosAgentesAbreOFluxo() {
            Workspace.modulo = "Clínico"
            Interface.detalhe = "bot"
            waitForRendering(espaco)
            var gaveta = achar(espaco, "gaveta")
            var abrir = achar(gaveta, "botaoAbrir")
            verify(abrir.visible)
            compare(abrir.text, "Abrir Fluxo")
            verify(!achar(gaveta, "semTela").visible)
            verify(acharTexto(gaveta, "✓ Testes só com dados sintéticos\n✓ Ações externas exigem aprovação\n✓ Recebe só texto desidentificado"))
            tryVerify(function() { return abrir.x + abrir.width <= gaveta.width })
            wait(400)
            mouseClick(abrir)
            compare(Workspace.modulo, "Fluxo")
            compare(Interface.secao, "Ferramentas")
            compare(Interface.detalhe, "")
        }

        function test_saudacaoPeloRelogio_data() {
            return [
                { tag: "11:59", hora: 11, minuto: 59, inicio: "Bom dia, " },
                { tag: "12:00", hora: 12, minuto: 0, inicio: "Boa tarde, " },
                { tag: "18:00", hora: 18, minuto: 0, inicio: "Boa noite, " },
            ]
        }

        function test_saudacaoPeloRelogio(dado) {
            Apoio.fixarRelogio(dado.hora, dado.minuto)
            var saudacao = achar(espaco, "saudacao")
            verify(saudacao)
            compare(saudacao.text, dado.inicio + "Helena · sábado, 12 de dezembro")
        }

        function test_primeiroCartaoMostraOito() {
            var cartao = achar(espaco, "cartao0")
            verify(cartao)
            compare(achar(cartao, "valor").text, "8")
            compare(achar(achar(espaco, "cartao1"), "valor").text, "indisponível")
        }

        function test_novoPassometroMostraOAviso() {
            var botao = acharTexto(espaco, "Novo passômetro")
            verify(botao)
            Interface.mostrar("")
            mouseClick(botao)
            compare(Interface.aviso, "✨  Passômetro de demonstração com dados sintéticos")
        }

        function test_cadaFerramentaAbrePelaEscolha() {
            Interface.secao = "Ferramentas"
            var nomes = { "Clínico": "ferramentaClinico", "Fluxo": "ferramentaFluxo", "Studio": "ferramentaStudio",
                          "Navegador": "ferramentaNavegador", "Remoto": "ferramentaRemoto" }
            tryVerify(function() { return achar(espaco, "secaoFerramentas") !== null })
            for (var i = 0; i < Workspace.modulos.length; ++i) {
                var valor = Workspace.modulos[i]
                mouseClick(acharTexto(achar(espaco, "secaoFerramentas"), valor))
                compare(Workspace.modulo, valor)
                tryVerify(function() { return achar(espaco, nomes[valor]) !== null }, 3000, valor)
                if (Apoio.capturas !== "") {
                    wait(400)
                    var imagem = grabImage(espaco)
                    imagem.save(Apoio.capturas + "/" + nomes[valor] + ".png")
                }
            }
        }

        function test_returnNoComandoEnvia() {
            Workspace.modulo = "Fluxo"
            Interface.secao = "Ferramentas"
            tryVerify(function() { return achar(espaco, "ferramentaFluxo") !== null })
            Workspace.comando = "/ajuda"
            var campo = achar(espaco, "campoComando")
            compare(campo.text, "/ajuda")
            campo.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(Workspace.transcricao, "Comandos: /fluxo planejar, /cursor plano, /copilot, /dovu, /aprovar, /recusar, /navegador, /remoto. /vps está desligado.")
        }

        function test_botoesDoClinicoChamamOModelo() {
            Workspace.modulo = "Clínico"
            Interface.secao = "Ferramentas"
            tryVerify(function() { return achar(espaco, "ferramentaClinico") !== null })
            var clinico = achar(espaco, "ferramentaClinico")
            mouseClick(acharTexto(clinico, "Calcular"))
            compare(Workspace.resultadoDose, "Calculada 150 mg; final 100 mg. Teto aplicado: sim.")
            // Below the fold at this window size: pressed without the pointer.
            acharTexto(clinico, "Tentar escrever").clicked()
            compare(Workspace.mvMensagem, "Escrita recusada. O MV permanece somente leitura.")
        }

        function test_cadaSecaoAbre() {
            var nomes = { "Hoje": "secaoHoje", "Apps": "secaoApps", "Agentes": "secaoAgentes",
                          "Ferramentas": "secaoFerramentas", "Segurança": "secaoSeguranca", "Console web": "secaoWeb" }
            for (var secao in nomes) {
                mouseClick(acharTexto(espaco, secao))
                compare(Interface.secao, secao)
                tryVerify(function() { return achar(espaco, nomes[secao]) !== null }, 3000, secao)
            }
        }
    }
}
