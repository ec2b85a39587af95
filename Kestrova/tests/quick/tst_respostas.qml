import QtQuick
import QtTest
import Kestrova
import Kestrova.Models
import Kestrova.Teste

// Replies as the screens show them: the kind comes from the model, and each
// kind has its own ground and icon. Notices stay out of the page.
Item {
    id: raiz
    width: 1280
    height: 800

    Component {
        id: cEspaco
        Espaco { anchors.fill: parent }
    }
    Component {
        id: cResultado
        Resultado { width: 400 }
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

    TestCase {
        name: "Respostas"
        when: windowShown

        property var espaco

        function init() {
            Interface.paleta = false
            Interface.detalhe = ""
            Interface.secao = "Ferramentas"
            Workspace.modulo = "Fluxo"
            espaco = createTemporaryObject(cEspaco, raiz)
            tryVerify(function() { return achar(espaco, "resposta") !== null })
        }

        function test_cadaTipoTemFundoEIconeProprios() {
            var tipos = ["sucesso", "recusa", "erro", "neutro"]
            var fundos = {}
            var icones = {}
            for (var i = 0; i < tipos.length; ++i) {
                var r = createTemporaryObject(cResultado, raiz, { tipo: tipos[i], text: "x" })
                fundos[String(r.color)] = true
                icones[achar(r, "marcaTipo").nome] = true
                verify(r.Accessible.name.indexOf(Theme.palavraDe(tipos[i])) >= 0, "said to assistive technology too")
            }
            compare(Object.keys(fundos).length, 4)
            compare(Object.keys(icones).length, 4, "never colour alone")
        }

        function test_respostaDoFluxoSegueOTipoDoModelo() {
            var resposta = achar(espaco, "resposta")
            Workspace.autorizaTrecho = false
            Workspace.comando = "/fluxo planejar ajustar o shell macOS"
            Workspace.enviarComando()
            compare(resposta.tipo, "recusa")
            compare(achar(resposta, "marcaTipo").nome, "hand.raised")

            Workspace.comando = "/foo"
            Workspace.enviarComando()
            compare(resposta.tipo, "erro")
            compare(achar(resposta, "marcaTipo").nome, "xmark")

            Workspace.autorizaTrecho = true
            Workspace.comando = "/fluxo planejar ajustar o shell macOS"
            Workspace.enviarComando()
            compare(resposta.tipo, "sucesso")
            compare(achar(resposta, "marcaTipo").nome, "checkmark")
            compare(resposta.Accessible.role, Accessible.StatusBar)
        }

        function test_aprovarSemPassoEChipConcluidoSemRelogio() {
            var resposta = achar(espaco, "resposta")
            var chip = achar(espaco, "chipFase")
            Workspace.autorizaTrecho = true
            Workspace.comando = "/fluxo planejar ajustar o shell macOS"
            Workspace.enviarComando()
            compare(chip.icone, "clock")
            for (var i = 0; i < 3; ++i)
                Workspace.aprovarPasso()
            compare(Workspace.fase, "concluído")
            verify(chip.icone !== "clock", "a finished run shows no clock")
            Workspace.aprovarPasso()
            compare(Workspace.transcricao, "Não há passo aguardando aprovação.")
            compare(resposta.tipo, "neutro")
        }

        function test_respostaMaiorNaoMoveOsControles() {
            var resposta = achar(espaco, "resposta")
            var aprovar = null
            var ferramenta = achar(espaco, "ferramentaFluxo")
            Workspace.comando = "Resuma o caso"
            Workspace.enviarComando()
            waitForRendering(espaco)
            var altura = resposta.height
            var botoes = []
            function coletar(item) {
                if (item.clicked !== undefined && item.visible)
                    botoes.push({ item: item, y: item.mapToItem(espaco, 0, 0).y })
                for (var i = 0; i < item.children.length; ++i)
                    coletar(item.children[i])
            }
            coletar(ferramenta)
            verify(botoes.length >= 3)
            Workspace.comando = "/ajuda"
            Workspace.enviarComando()
            waitForRendering(espaco)
            for (var i = 0; i < botoes.length; ++i) {
                if (botoes[i].item.mapToItem(resposta, 0, 0).y > 0)
                    continue  // below the reply: the run panel may move
                compare(botoes[i].item.mapToItem(espaco, 0, 0).y, botoes[i].y, botoes[i].item.text)
            }

            // Leaving and coming back keeps the reply box as it was.
            Workspace.comando = "Resuma o caso"
            Workspace.enviarComando()
            waitForRendering(espaco)
            Workspace.modulo = "Studio"
            tryVerify(function() { return achar(espaco, "ferramentaStudio") !== null })
            Workspace.modulo = "Fluxo"
            tryVerify(function() { return achar(espaco, "resposta") !== null })
            waitForRendering(espaco)
            compare(achar(espaco, "resposta").height, altura)
        }

        function test_avisoNaoCobreAPagina() {
            Interface.secao = "Hoje"
            tryVerify(function() { return achar(espaco, "saudacao") !== null })
            Interface.mostrar("✨  Passômetro de demonstração com dados sintéticos")
            var aviso = null
            var principal = espaco.areaPrincipal
            for (var i = 0; i < principal.children.length; ++i) {
                if (principal.children[i].presente !== undefined)
                    aviso = principal.children[i]
            }
            verify(aviso)
            tryCompare(aviso, "opacity", 1)
            var pagina = achar(espaco, "secaoHoje")
            var baseAviso = aviso.mapToItem(espaco, 0, aviso.height).y
            var topoPagina = pagina.mapToItem(espaco, 0, 0).y
            verify(baseAviso <= topoPagina, "the notice ends at " + baseAviso + ", the page starts at " + topoPagina)
        }
    }
}
