import QtQuick
import QtTest
import Kestrova
import Kestrova.Models
import Kestrova.Teste

// Keyboard and focus over the real window content: the tab order, the
// section shortcuts, multi-line editors, the palette and the drawer.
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

    function dentro(pai, item) {
        for (var i = item; i; i = i.parent) {
            if (i === pai)
                return true
        }
        return false
    }

    TestCase {
        id: caso
        name: "Foco"
        when: windowShown

        property var espaco

        function focado() { return raiz.Window.window.activeFocusItem }

        function init() {
            Interface.paleta = false
            Interface.detalhe = ""
            Interface.secao = "Hoje"
            Interface.filtro = "Todos"
            Interface.busca = ""
            espaco = createTemporaryObject(cEspaco, raiz)
            verify(espaco)
            waitForRendering(espaco)
        }

        function abrirFerramenta(valor, nome) {
            Workspace.modulo = valor
            Interface.secao = "Ferramentas"
            tryVerify(function() { return achar(espaco, nome) !== null })
            waitForRendering(espaco)
            return achar(espaco, nome)
        }

        function test_tabVaiDaBarraAPaginaEVolta() {
            var barra = espaco.barraLateral
            var buscar = achar(barra, "buscar")
            buscar.forceActiveFocus(Qt.TabFocusReason)
            var esperado = ["lateralHoje", "lateralApps", "lateralAgentes", "lateralFerramentas",
                            "lateralSegurança", "lateralConsole web"]
            for (var i = 0; i < esperado.length; ++i) {
                keyClick(Qt.Key_Tab)
                compare(focado().objectName, esperado[i])
                verify(focado().visualFocus, "a focused entry draws its ring")
            }
            keyClick(Qt.Key_Tab)
            verify(dentro(espaco.areaPrincipal, focado()), "Tab goes on into the page")
            compare(focado().text, "Novo passômetro")
            verify(focado().visualFocus)
            keyClick(Qt.Key_Tab)
            compare(focado(), buscar, "and from the page's last control back to the sidebar")
            keyClick(Qt.Key_Backtab)
            compare(focado().text, "Novo passômetro")
            keyClick(Qt.Key_Backtab)
            compare(focado().objectName, "lateralConsole web")
            keyClick(Qt.Key_Return)
            compare(Interface.secao, "Console web")
        }

        function test_ctrlNumeroAbreCadaSecao_data() {
            return [
                { tag: "Ctrl+1", secao: "Hoje" }, { tag: "Ctrl+2", secao: "Apps" },
                { tag: "Ctrl+3", secao: "Agentes" }, { tag: "Ctrl+4", secao: "Ferramentas" },
                { tag: "Ctrl+5", secao: "Segurança" }, { tag: "Ctrl+6", secao: "Console web" },
            ]
        }

        function test_ctrlNumeroAbreCadaSecao(dado) {
            Interface.secao = dado.secao === "Hoje" ? "Apps" : "Hoje"
            keySequence(dado.tag)
            compare(Interface.secao, dado.secao)
        }

        function test_ctrlNumeroPoeOFocoNoPrimeiroCampo() {
            Workspace.modulo = "Fluxo"
            keySequence("Ctrl+4")
            tryVerify(function() { return focado() && focado().objectName === "campoComando" })
        }

        // Ctrl+4 lands in the chosen tool, on its first field or, when it has
        // none to type in, on the tool's own choice, and shows the ring there.
        function test_ctrl4MostraOAnelNaFerramentaEscolhida_data() {
            return [
                { tag: "Fluxo", modulo: "Fluxo", foco: "campoComando", anel: true },
                { tag: "Navegador", modulo: "Navegador", foco: "campoEndereco", anel: true },
                { tag: "Remoto", modulo: "Remoto", foco: "segmentoRemoto", anel: false },
            ]
        }

        function test_ctrl4MostraOAnelNaFerramentaEscolhida(dado) {
            Workspace.modulo = dado.modulo
            keySequence("Ctrl+4")
            tryVerify(function() { return focado() && focado().objectName === dado.foco })
            verify(focado().visualFocus, "a focus the keyboard gives shows its ring")
            if (dado.anel)
                verify(achar(focado(), "anelFoco").visible)
        }

        function test_cliqueNoCampoNaoMostraOAnel() {
            abrirFerramenta("Fluxo", "ferramentaFluxo")
            var campo = achar(espaco, "campoComando")
            mouseClick(campo)
            verify(campo.activeFocus)
            verify(!campo.visualFocus)
            verify(!achar(campo, "anelFoco").visible)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Backtab)
            verify(campo.activeFocus)
            verify(achar(campo, "anelFoco").visible, "Shift+Tab back into the field shows the ring")
        }

        function test_setasTrocamAFerramentaNumaSoParadaDeTab() {
            abrirFerramenta("Studio", "ferramentaStudio")
            var studio = achar(espaco, "segmentoStudio")
            verify(studio.activeFocusOnTab)
            verify(!achar(espaco, "segmentoClínico").activeFocusOnTab, "only the chosen tool is a tab stop")
            studio.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Right)
            compare(Workspace.modulo, "Navegador")
            compare(focado().objectName, "segmentoNavegador")
            verify(focado().visualFocus)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            compare(Workspace.modulo, "Fluxo")
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            compare(Workspace.modulo, "Remoto", "round from the first to the last")
        }

        function test_tabSaiDaNotaECtrlTabInsere() {
            var clinico = abrirFerramenta("Clínico", "ferramentaClinico")
            var editor = achar(clinico, "editorNota")
            var nota = Workspace.nota
            editor.area.forceActiveFocus(Qt.TabFocusReason)
            editor.area.cursorPosition = 0
            keyClick(Qt.Key_Tab)
            compare(Workspace.nota, nota, "Tab puts nothing into the note")
            verify(!editor.area.activeFocus)
            compare(focado().text, "Auditar estrutura")
            keyClick(Qt.Key_Backtab)
            verify(editor.area.activeFocus, "Shift+Tab comes back")
            keyClick(Qt.Key_Tab, Qt.ControlModifier)
            verify(editor.area.activeFocus)
            compare(Workspace.nota, "\t" + nota)
            Workspace.nota = nota
        }

        function test_notaLongaMostraABarra() {
            var clinico = abrirFerramenta("Clínico", "ferramentaClinico")
            var editor = achar(clinico, "editorNota")
            var nota = Workspace.nota
            Workspace.nota = "Nota curta, sintética."
            tryVerify(function() { return !editor.barra.visible }, 2000, "a note that fits has no bar")
            var longa = nota
            for (var i = 0; i < 12; ++i)
                longa += "\nLinha sintética " + i
            Workspace.nota = longa
            tryVerify(function() { return editor.barra.visible }, 2000, "a longer note shows its bar")
            Workspace.nota = "Nota curta, sintética."
            tryVerify(function() { return !editor.barra.visible })
            Workspace.nota = nota
        }

        function test_paletaDevolveOFocoAoFechar() {
            var novo = null
            for (var i = 0; !novo && i < 20; ++i) {
                keyClick(Qt.Key_Tab)
                if (focado() && focado().text === "Novo passômetro")
                    novo = focado()
            }
            verify(novo)
            keySequence("Ctrl+K")
            tryCompare(Interface, "paleta", true)
            verify(dentro(espaco.paleta, focado()))
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return focado() === novo }, 2000, "Escape gives the focus back")

            keySequence("Ctrl+K")
            tryCompare(Interface, "paleta", true)
            tryCompare(espaco.paleta, "opacity", 1)  // faded in
            mouseClick(espaco, 40, espaco.height - 20)  // outside the box
            compare(Interface.paleta, false)
            tryVerify(function() { return focado() === novo }, 2000, "so does a click outside")
        }

        function test_entradaDaPaletaFocaOPrimeiroCampo_data() {
            return [
                { tag: "ferramenta", busca: "ferramenta: fluxo", campo: "campoComando" },
                { tag: "agente", busca: "pedir ao cursor", campo: "campoComando" },
                { tag: "módulo", busca: "prontu", campo: "botaoAbrir" },
            ]
        }

        function test_entradaDaPaletaFocaOPrimeiroCampo(dado) {
            Workspace.modulo = "Clínico"
            keySequence("Ctrl+K")
            tryCompare(Interface, "paleta", true)
            for (var i = 0; i < dado.busca.length; ++i)
                keyClick(dado.busca[i])
            compare(Interface.resultados.length, 1)
            keyClick(Qt.Key_Return)
            tryVerify(function() { return focado() && focado().objectName === dado.campo }, 3000)
            verify(focado().visible)
        }

        function test_gavetaPrendeOFocoEDevolve() {
            Interface.secao = "Apps"
            tryVerify(function() { return achar(espaco, "ladrilhobot") !== null })
            var ladrilho = achar(espaco, "ladrilhobot")
            ladrilho.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(Interface.detalhe, "bot")
            var gaveta = espaco.gaveta
            tryVerify(function() { return focado() === gaveta.abrir }, 2000, "the drawer takes the focus on its Abrir")

            var vistos = {}
            for (var i = 0; i < 8; ++i) {
                keyClick(i % 3 === 2 ? Qt.Key_Backtab : Qt.Key_Tab)
                verify(dentro(gaveta, focado()), "Tab stays inside the drawer, step " + i)
                vistos[focado().objectName] = true
            }
            verify(vistos["botaoAbrir"] && vistos["fecharGaveta"], "both of its controls are reachable")
            verify(!espaco.barraLateral.enabled)
            compare(ladrilho.activeFocusOnTab && ladrilho.enabled, false, "the tiles under the veil are out of reach")

            keyClick(Qt.Key_Escape)
            compare(Interface.detalhe, "")
            tryVerify(function() { return focado() === ladrilho }, 2000, "closing gives the focus back to the tile")

            // The close control, pressed from the keyboard, does the same.
            keyClick(Qt.Key_Return)
            compare(Interface.detalhe, "bot")
            tryVerify(function() { return focado() === gaveta.abrir })
            gaveta.fechar.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(Interface.detalhe, "")
            tryVerify(function() { return focado() === ladrilho })

            // "Abrir Fluxo" from the keyboard: the tool opens with its field focused.
            keyClick(Qt.Key_Return)
            tryVerify(function() { return focado() === gaveta.abrir })
            keyClick(Qt.Key_Space)
            compare(Interface.secao, "Ferramentas")
            compare(Workspace.modulo, "Fluxo")
            tryVerify(function() { return focado() && focado().objectName === "campoComando" })
        }

        function test_paletaTemUmSoDestaque() {
            keySequence("Ctrl+K")
            tryCompare(Interface, "paleta", true)
            var lista = espaco.paleta.lista
            waitForRendering(lista)
            compare(Interface.selecionado, 0)
            // The first point only says where the pointer rests.
            mouseMove(lista, lista.width / 2, 52 * 3 + 26)
            mouseMove(lista, lista.width / 2 + 4, 52 * 3 + 26)
            tryCompare(Interface, "selecionado", 3)
            var marcadas = 0
            var itens = lista.contentItem.children
            for (var i = 0; i < itens.length; ++i) {
                if (itens[i].marcada === undefined)
                    continue
                compare(itens[i].Accessible.selected, itens[i].marcada)
                if (itens[i].marcada) {
                    ++marcadas
                    compare(itens[i].index, 3)
                }
            }
            compare(marcadas, 1, "one highlight at a time")
            keyClick(Qt.Key_Down)
            compare(Interface.selecionado, 4, "the arrows go on from the row pointed at")
            keyClick(Qt.Key_Return)
            compare(Interface.secao, "Segurança")
        }
    }
}
