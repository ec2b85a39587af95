import QtQuick
import QtTest
import Kestrova
import Kestrova.Models
import Kestrova.Teste

// The audit trail on the security screen after a few real actions.
Item {
    id: raiz
    width: 1280
    height: 800

    Component {
        id: cEspaco
        Espaco { anchors.fill: parent }
    }
    Component {
        id: cColagem
        TextEdit {}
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
        name: "Auditoria"
        when: windowShown

        property var espaco
        property var cartao

        function init() {
            Interface.paleta = false
            Interface.detalhe = ""
            Interface.secao = "Segurança"
            espaco = createTemporaryObject(cEspaco, raiz)
            tryVerify(function() { return achar(espaco, "auditoria") !== null })
            cartao = achar(espaco, "auditoria")
        }

        function test_mostraOsEventosDaSessaoEOManifesto() {
            var painel = Workspace.painelAuditoria
            var antes = painel.contagem
            Workspace.calcularDose()
            Workspace.tentarEscreverMV()
            Workspace.aprovarPasso()  // nothing waits: no event
            Workspace.planejarStudio()
            waitForRendering(espaco)

            compare(painel.contagem, antes + 3)
            compare(achar(cartao, "contagem").texto, (antes + 3) + " eventos")
            compare(achar(cartao, "estadoCadeia").texto, "Cadeia íntegra")
            compare(painel.integra, true)

            var lista = achar(cartao, "eventos")
            compare(lista.count, antes + 3)
            var acoes = []
            for (var i = 0; i < 3; ++i)
                acoes.push(lista.model.linha(i).acao)
            compare(acoes, ["studio.planejar", "mv.escrever.recusado", "dose.calcular"], "newest first")

            var manifesto = achar(cartao, "manifesto")
            compare(manifesto.text, painel.manifesto)
            verify(/^[0-9a-f]{64}$/.test(manifesto.text))

            // Copyable: the Copiar control puts exactly the hash on the clipboard.
            // From the keyboard: the page scrolls the control into view.
            achar(cartao, "copiarManifesto").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            verify(achar(cartao, "manifestoCopiado").visible)
            var colagem = createTemporaryObject(cColagem, raiz)
            colagem.paste()
            compare(colagem.text, painel.manifesto)

            // A new event updates what is shown, hash included.
            var anterior = manifesto.text
            Workspace.lerMV()
            compare(lista.model.linha(0).acao, "mv.ler")
            verify(manifesto.text !== anterior)
            compare(manifesto.text, painel.manifesto)
            verify(!achar(cartao, "manifestoCopiado").visible)
        }
    }
}
