import QtQuick
import QtTest
import Kestrova

// WCAG contrast of the theme's derived colours, computed from Theme's own
// values: 4.5:1 for text under 18 pt, 3:1 for the focus ring.
TestCase {
    name: "Contraste"

    function canal(c) {
        return c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
    }
    function luminancia(cor) {
        return 0.2126 * canal(cor.r) + 0.7152 * canal(cor.g) + 0.0722 * canal(cor.b)
    }
    function razao(a, b) {
        var la = luminancia(a)
        var lb = luminancia(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    function test_razoes_data() {
        var superficies = ["superficie", "paper", "papelFundo", "tealClaro", "warnClaro"]
        var linhas = []
        var textos = [{ cor: "inkFraco", minimo: 4.5 }, { cor: "inkSuave", minimo: 4.5 },
                      { cor: "foco", minimo: 3 }]
        for (var t = 0; t < textos.length; ++t) {
            for (var s = 0; s < superficies.length; ++s)
                linhas.push({ tag: textos[t].cor + " sobre " + superficies[s], frente: textos[t].cor,
                              fundo: superficies[s], minimo: textos[t].minimo })
        }
        // Each kind of reply: its ink on its own ground.
        var tipos = ["sucesso", "recusa", "erro", "neutro"]
        for (var i = 0; i < tipos.length; ++i)
            linhas.push({ tag: "resposta " + tipos[i], tipo: tipos[i], minimo: 4.5 })
        linhas.push({ tag: "branco sobre teal", frente: "branco", fundo: "teal", minimo: 4.5 })
        linhas.push({ tag: "tealEscuro sobre tealClaro", frente: "tealEscuro", fundo: "tealClaro", minimo: 4.5 })
        return linhas
    }

    function test_razoes(dado) {
        var frente = dado.tipo ? Theme.tintaDe(dado.tipo) : Theme[dado.frente]
        var fundo = dado.tipo ? Theme.fundoDe(dado.tipo) : Theme[dado.fundo]
        verify(frente !== undefined && fundo !== undefined)
        var r = razao(frente, fundo)
        verify(r >= dado.minimo, dado.tag + ": " + r.toFixed(2) + ":1, below " + dado.minimo + ":1")
    }

    function test_coresDaCasaFicam() {
        compare(String(Theme.paper), "#f4f7f6")
        compare(String(Theme.ink), "#1c2430")
        compare(String(Theme.teal), "#0e6b6b")
        compare(String(Theme.line), "#d5dedc")
        compare(String(Theme.warn), "#8a4b08")
    }

    // The formula itself, on pairs whose ratios are well known.
    function test_formula() {
        compare(razao(Qt.color("#000000"), Qt.color("#ffffff")).toFixed(2), "21.00")
        compare(razao(Qt.color("#777777"), Qt.color("#ffffff")).toFixed(2), "4.48")
    }
}
