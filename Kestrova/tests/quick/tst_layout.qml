import QtQuick
import QtTest
import Kestrova
import Kestrova.Models

// The window at its minimum size, 1080 × 700: on every page no text overlaps
// another, none is cut, none runs out of its card or off the page.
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

    // Every visible, non-empty plain text item under `item`, with the card it sits in.
    function textos(item, cartao, saida) {
        if (!item.visible || item.opacity === 0)
            return saida
        if (item.preenchimento !== undefined)
            cartao = item
        if (item.truncated !== undefined && item.text !== "" && item.contentWidth !== undefined)
            saida.push({ item: item, cartao: cartao })
        for (var i = 0; i < item.children.length; ++i)
            textos(item.children[i], cartao, saida)
        return saida
    }

    // Where the glyphs are, in the root's coordinates.
    function caixa(t) {
        var dx = t.horizontalAlignment === Text.AlignHCenter ? (t.width - t.contentWidth) / 2
               : t.horizontalAlignment === Text.AlignRight ? t.width - t.contentWidth : 0
        var dy = t.verticalAlignment === Text.AlignVCenter ? (t.height - t.contentHeight) / 2
               : t.verticalAlignment === Text.AlignBottom ? t.height - t.contentHeight : 0
        var p = t.mapToItem(raiz, Math.max(0, dx), Math.max(0, dy))
        return { x: p.x, y: p.y, w: Math.min(t.contentWidth, Math.max(t.width, t.contentWidth)), h: t.contentHeight }
    }

    // Every item under `item` with this object name.
    function todos(item, nome, saida) {
        if (item.objectName === nome)
            saida.push(item)
        for (var i = 0; i < item.children.length; ++i)
            todos(item.children[i], nome, saida)
        return saida
    }

    function sobrepoe(a, b) {
        var folga = 0.5
        return a.x + folga < b.x + b.w && b.x + folga < a.x + a.w && a.y + folga < b.y + b.h && b.y + folga < a.y + a.h
    }

    TestCase {
        name: "Layout1080"
        when: windowShown

        property var espaco

        function init() {
            Interface.paleta = false
            Interface.detalhe = ""
            espaco = createTemporaryObject(cEspaco, raiz)
        }

        function test_nadaSobrepoeNemCorta_data() {
            return [
                { tag: "Agentes", secao: "Agentes", nome: "secaoAgentes" },
                { tag: "Hoje", secao: "Hoje", nome: "secaoHoje" },
                { tag: "Apps", secao: "Apps", nome: "secaoApps" },
                { tag: "Segurança", secao: "Segurança", nome: "secaoSeguranca" },
                { tag: "Clínico", secao: "Ferramentas", modulo: "Clínico", nome: "ferramentaClinico" },
                { tag: "Fluxo", secao: "Ferramentas", modulo: "Fluxo", nome: "ferramentaFluxo" },
            ]
        }

        function test_nadaSobrepoeNemCorta(dado) {
            if (dado.modulo)
                Workspace.modulo = dado.modulo
            Interface.secao = dado.secao
            tryVerify(function() { return achar(espaco, dado.nome) !== null }, 3000)
            waitForRendering(espaco)
            wait(Theme.medio + 60)  // the section's fade-in

            var pagina = espaco.areaPrincipal
            var esquerda = pagina.mapToItem(raiz, 0, 0).x
            var direita = esquerda + pagina.width
            var lista = textos(achar(espaco, dado.nome), null, [])
            verify(lista.length > 5)
            var caixas = []
            for (var i = 0; i < lista.length; ++i) {
                var t = lista[i].item
                var c = caixa(t)
                caixas.push(c)
                verify(!t.truncated, "cut: " + t.text)
                verify(t.wrapMode !== Text.NoWrap || t.contentWidth <= t.width + 0.5 || t.width === t.implicitWidth,
                       "wider than its box: " + t.text)
                verify(c.x >= esquerda - 0.5 && c.x + c.w <= direita + 0.5, "off the page: " + t.text)
                if (lista[i].cartao) {
                    var k = lista[i].cartao.mapToItem(raiz, 0, 0)
                    verify(c.x >= k.x - 0.5 && c.x + c.w <= k.x + lista[i].cartao.width + 0.5
                           && c.y >= k.y - 0.5 && c.y + c.h <= k.y + lista[i].cartao.height + 0.5,
                           "out of its card: " + t.text)
                }
            }
            for (var a = 0; a < caixas.length; ++a) {
                for (var b = a + 1; b < caixas.length; ++b) {
                    verify(!sobrepoe(caixas[a], caixas[b]),
                           "\"" + lista[a].item.text + "\" overlaps \"" + lista[b].item.text + "\"")
                }
            }
        }

        // A card's icon sits on its title's first line, whether the title
        // wraps (the clinical cards at this width) or not.
        function test_iconeNaPrimeiraLinhaDoTitulo_data() {
            return [
                { tag: "Fluxo", modulo: "Fluxo", nome: "ferramentaFluxo", cartoes: 1 },
                { tag: "Studio", modulo: "Studio", nome: "ferramentaStudio", cartoes: 1 },
                { tag: "Clínico", modulo: "Clínico", nome: "ferramentaClinico", cartoes: 4 },
            ]
        }

        function test_iconeNaPrimeiraLinhaDoTitulo(dado) {
            Workspace.modulo = dado.modulo
            Interface.secao = "Ferramentas"
            tryVerify(function() { return achar(espaco, dado.nome) !== null }, 3000)
            waitForRendering(espaco)
            var ferramenta = achar(espaco, dado.nome)
            var icones = todos(ferramenta, "iconeGrupo", [])
            var titulos = todos(ferramenta, "tituloGrupo", [])
            compare(icones.length, dado.cartoes)
            compare(titulos.length, dado.cartoes)
            var quebrou = false
            for (var i = 0; i < icones.length; ++i) {
                var t = titulos[i]
                verify(t.lineCount >= 1)
                quebrou = quebrou || t.lineCount > 1
                var linha = t.mapToItem(raiz, 0, 0).y + t.contentHeight / t.lineCount / 2
                var centro = icones[i].mapToItem(raiz, 0, icones[i].height / 2).y
                verify(Math.abs(centro - linha) <= 1,
                       t.text + ": icon centre " + centro + ", first line centre " + linha)
            }
            if (dado.modulo === "Clínico")
                verify(quebrou, "a clinical title wraps at this width")
        }
    }
}
