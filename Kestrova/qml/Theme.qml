pragma Singleton
import QtQuick

// The house look in one place: colours, type, spacing and motion. No other
// file names a colour.
QtObject {
    // The house colours.
    readonly property color paper: "#F4F7F6"
    readonly property color ink: "#1C2430"
    readonly property color teal: "#0E6B6B"
    readonly property color line: "#D5DEDC"
    readonly property color warn: "#8A4B08"

    // Derived surfaces and tints.
    readonly property color superficie: "#FFFFFF"
    readonly property color papelFundo: "#EDF2F1"
    readonly property color inkSuave: "#5B6675"
    // Secondary text: kept at 4.5:1 or more on every light surface below.
    readonly property color inkFraco: "#606A78"
    readonly property color tealClaro: "#E3F0EF"
    readonly property color tealMedio: "#B9D9D6"
    readonly property color tealEscuro: "#0A4F4F"
    readonly property color warnClaro: "#FBF0E2"
    // Errors: a red apart from the warning brown, with its own icon.
    readonly property color erro: "#9B1C28"
    readonly property color erroClaro: "#FBEAEA"
    // The keyboard focus ring: 3:1 or more against every surface it sits on.
    readonly property color foco: "#0E6B6B"
    readonly property int larguraFoco: 2
    readonly property color branco: "#FFFFFF"
    readonly property color veu: "#661C2430"
    readonly property color sombra: "#141C2430"
    readonly property color avisoFundo: "#1C2430"
    readonly property color transparente: "transparent"
    readonly property color gradienteLogoInicio: "#14807F"
    readonly property color gradienteLogoFim: "#0A4F4F"

    // Type: Inter, never below 11 pt.
    readonly property string familia: "Inter"
    readonly property real legenda: 11
    readonly property real pequeno: 12
    readonly property real corpo: 13
    readonly property real destaque: 15
    readonly property real subtitulo: 18
    readonly property real titulo: 26
    readonly property real numero: 30
    readonly property real display: 36

    // Spacing and shape.
    readonly property int margem: 40
    readonly property int espaco: 20
    readonly property int raio: 16
    readonly property int raioPequeno: 10
    readonly property int larguraBarra: 252

    // The band at the top of the main area where notices appear, so that
    // they never cover a page.
    readonly property int faixaAviso: 56
    // A page's top margin under that band.
    readonly property int topoPagina: 8

    // Motion.
    readonly property int rapido: 140
    readonly property int medio: 240

    // The look of each kind of reply: ground, ink and icon.
    // "atencao" asks for a second look and is never a refusal.
    function fundoDe(tipo) {
        return tipo === "sucesso" ? tealClaro : tipo === "recusa" || tipo === "atencao" ? warnClaro
             : tipo === "erro" ? erroClaro : papelFundo
    }
    function tintaDe(tipo) {
        return tipo === "sucesso" ? tealEscuro : tipo === "recusa" || tipo === "atencao" ? warn : tipo === "erro" ? erro : ink
    }
    function iconeDe(tipo) {
        return tipo === "sucesso" ? "checkmark" : tipo === "recusa" ? "hand.raised" : tipo === "erro" ? "xmark"
             : tipo === "atencao" ? "eye" : "info.circle"
    }
    // Said to assistive technology before the reply itself.
    function palavraDe(tipo) {
        return tipo === "sucesso" ? "Feito" : tipo === "recusa" ? "Recusado" : tipo === "erro" ? "Erro"
             : tipo === "atencao" ? "Atenção" : "Informação"
    }

    // "image://icone/<name>/<rrggbb>": our own icons drawn in any colour.
    function icone(nome, cor) {
        var texto = String(cor)
        if (texto.length === 9)
            texto = "#" + texto.substring(3)
        return "image://icone/" + nome + "/" + texto.substring(1)
    }
}
