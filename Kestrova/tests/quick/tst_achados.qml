import QtQuick
import QtTest
import Kestrova
import Kestrova.Models
import Kestrova.Teste

// The flow tool's "Texto" editor over the real models: a refused text shows
// what refused it, line by line and by keyboard, and the replacement by
// markers can be undone.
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

    TestCase {
        id: caso
        name: "Achados"
        when: windowShown

        property var espaco
        property var ferramenta
        readonly property string recusado: "Stella Mesquita Albuquerque com febre, 3 dias"

        function focado() { return raiz.Window.window.activeFocusItem }

        function init() {
            Interface.paleta = false
            Interface.detalhe = ""
            Interface.secao = "Ferramentas"
            Workspace.modulo = "Fluxo"
            Workspace.autorizaTrecho = true
            Workspace.ferramentaFluxo.texto = ""
            espaco = createTemporaryObject(cEspaco, raiz)
            verify(espaco)
            tryVerify(function() { return achar(espaco, "editorTexto") !== null })
            ferramenta = achar(espaco, "ferramentaFluxo")
            waitForRendering(espaco)
        }

        // With captures asked for, what the physician sees at this point.
        function capturar(nome) {
            if (Apoio.capturas === "")
                return
            waitForRendering(espaco)
            grabImage(espaco).save(Apoio.capturas + "/" + nome + ".png")
        }

        function digitar(texto) {
            for (var i = 0; i < texto.length; ++i)
                keyClick(texto[i])
        }

        function test_textoRecusadoMostraOsAchadosETrocaPorMarcadores() {
            var editor = achar(ferramenta, "editorTexto")
            editor.area.forceActiveFocus(Qt.MouseFocusReason)
            digitar(recusado)
            compare(Workspace.ferramentaFluxo.texto, recusado)
            verify(!achar(ferramenta, "listaAchados").visible)

            var enviar = achar(ferramenta, "enviarTexto")
            enviar.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(Workspace.transcricao,
                    "O pedido não atravessou a fronteira. Envie só texto desidentificado, com consentimento.")
            // The text stays as typed, its findings marked and listed beneath it.
            compare(Workspace.ferramentaFluxo.texto, recusado)
            var achados = Workspace.ferramentaFluxo.achados
            verify(achados.count > 0)
            tryVerify(function() { return achar(ferramenta, "listaAchados").visible })
            verify(Workspace.ferramentaFluxo.marcas.length > 0)
            var marca = Workspace.ferramentaFluxo.marcas[0]
            verify(recusado.substring(marca.inicio, marca.fim).indexOf("Stella") >= 0
                   || recusado.substring(marca.inicio, marca.fim).indexOf("Albuquerque") >= 0)
            capturar("achadosMarcados")

            // Enter on a finding's line takes the physician to its span.
            editor.area.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            compare(focado().objectName, "achado0")
            keyClick(Qt.Key_Return)
            verify(editor.area.activeFocus)
            compare(editor.area.selectedText, recusado.substring(marca.inicio, marca.fim))

            // From the editor, Tab reaches each finding's line, then the replacement.
            editor.area.deselect()
            editor.area.forceActiveFocus(Qt.TabFocusReason)
            for (var i = 0; i < achados.count; ++i) {
                keyClick(Qt.Key_Tab)
                compare(focado().objectName, "achado" + i)
                compare(focado().children[0].text, "• " + achados.linha(i).rotulo)
            }
            keyClick(Qt.Key_Tab)
            compare(focado().objectName, "trocarAchados")
            compare(focado().text, "Trocar achados por marcadores")
            keyClick(Qt.Key_Space)

            var trocado = Workspace.ferramentaFluxo.texto
            verify(trocado !== recusado)
            verify(trocado.indexOf("Albuquerque") < 0)
            compare(editor.text, trocado)
            var aviso = achar(ferramenta, "avisoTroca")
            tryVerify(function() { return aviso.visible })
            verify(aviso.text.indexOf("Só o que foi achado foi trocado por marcadores; leia o texto antes de enviar de novo.") === 0)
            verify(!achar(ferramenta, "trocarAchados").visible)
            capturar("achadosTrocados")
            // Nothing was sent: the reply is still the refusal and no run opened.
            compare(Workspace.transcricao,
                    "O pedido não atravessou a fronteira. Envie só texto desidentificado, com consentimento.")

            var desfazer = achar(ferramenta, "desfazerTroca")
            verify(desfazer.visible)
            compare(desfazer.text, "Desfazer")
            mouseClick(desfazer)
            compare(Workspace.ferramentaFluxo.texto, recusado)
            compare(editor.text, recusado)
            tryVerify(function() { return !aviso.visible && !desfazer.visible })
            verify(Workspace.ferramentaFluxo.marcas.length > 0)
            verify(achar(ferramenta, "trocarAchados").visible)
        }
    }
}
