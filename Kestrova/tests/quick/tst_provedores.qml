import QtQuick
import QtTest
import Kestrova
import Kestrova.Models
import Kestrova.Teste

// The provider keys on the security screen: typed into a password field,
// never drawn back, saved and forgotten from the keyboard; extra hosts added
// and removed.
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

    // Every text drawn under the item, joined.
    function textos(item) {
        var junto = ""
        if (item.text !== undefined && typeof item.text === "string" && item.echoMode === undefined)
            junto += item.text + "\n"
        var filhos = item.children || []
        for (var i = 0; i < filhos.length; ++i)
            junto += textos(filhos[i])
        return junto
    }

    TestCase {
        name: "Provedores"
        when: windowShown

        property var espaco
        property var linha
        readonly property string chave: "sk-ant-tela-de-teste-QRSTUVWX"

        function init() {
            Interface.paleta = false
            Interface.detalhe = ""
            Interface.secao = "Segurança"
            espaco = createTemporaryObject(cEspaco, raiz)
            tryVerify(function() { return achar(espaco, "provedor_claude") !== null })
            linha = achar(espaco, "provedor_claude")
            waitForRendering(espaco)
        }

        // Rows open closed; opening one takes the keyboard to its key field.
        function abrir() {
            compare(achar(linha, "campoChave").visible, false)
            var editar = achar(linha, "editarProvedor")
            editar.forceActiveFocus()
            keyClick(Qt.Key_Space)
            var campo = achar(linha, "campoChave")
            tryVerify(function() { return campo.activeFocus })
            return campo
        }

        function cleanup() {
            Workspace.provedores.esquecerChave("claude")
        }

        function test_umaLinhaPorAgenteComChave() {
            var agentes = Workspace.provedores.agentes
            verify(agentes.length > 0)
            for (var i = 0; i < agentes.length; ++i)
                verify(achar(espaco, "provedor_" + agentes[i]) !== null, agentes[i])
            compare(achar(espaco, "provedor_ollama"), null)
        }

        function test_chaveDigitadaNuncaApareceDeVolta() {
            var campo = abrir()
            compare(campo.echoMode, TextInput.Password)
            compare(achar(linha, "salvarChave").enabled, false)
            campo.text = chave
            keyClick(Qt.Key_Return)

            compare(Workspace.provedores.chave === undefined, true, "not reachable from the screens")
            compare(campo.text, "", "the field is emptied once saved")
            compare(achar(linha, "estadoChave").text, "Chave: definida · só nesta sessão · termina em UVWX")
            compare(achar(linha, "mensagemProvedor").text, "Chave do Claude salva só na memória desta sessão.")
            verify(textos(espaco).indexOf(chave) < 0)
            var eventos = Workspace.painelAuditoria.modelo
            compare(eventos.linha(0).acao, "chave.definir")
            compare(eventos.linha(0).assunto, "claude")

            var esquecer = achar(linha, "esquecerChave")
            verify(esquecer.enabled)
            esquecer.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(achar(linha, "estadoChave").text, "Chave: sem chave")
            compare(esquecer.enabled, false)
        }

        function test_hostExtraEntraESai() {
            abrir()
            var campo = achar(linha, "campoHost")
            campo.forceActiveFocus()
            campo.text = "api.exemplo.com:0"
            keyClick(Qt.Key_Return)
            compare(achar(linha, "mensagemProvedor").tipo, "erro")
            compare(campo.text, "api.exemplo.com:0", "a refused entry is kept to correct")

            campo.text = "llm.hospital.local:8443"
            achar(linha, "permitirHost").clicked()
            compare(campo.text, "")
            tryVerify(function() { return achar(linha, "hostExtra") !== null })
            compare(achar(linha, "mensagemProvedor").text, "llm.hospital.local:8443 permitido para o Claude.")
            achar(linha, "removerHost").clicked()
            tryVerify(function() { return achar(linha, "hostExtra") === null })
            compare(Workspace.painelAuditoria.modelo.linha(0).acao, "host.remover")
        }
    }
}
