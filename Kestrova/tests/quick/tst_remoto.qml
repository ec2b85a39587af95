import QtQuick
import QtTest
import Kestrova
import Kestrova.Models
import Kestrova.Teste

// The remote tool: its badge follows the listener and "Copiar token" hands
// the token over through the system clipboard without ever drawing it.
Item {
    id: raiz
    width: 1100
    height: 800

    Component {
        id: cRemoto
        RemotoTool { width: 1000 }
    }

    TestCase {
        name: "Remoto"
        when: windowShown

        function botao(ferramenta, texto) {
            var pilha = [ferramenta]
            while (pilha.length > 0) {
                var item = pilha.pop()
                if (item.text === texto && item.clicked !== undefined)
                    return item
                for (var i = 0; i < item.children.length; ++i)
                    pilha.push(item.children[i])
            }
            fail("sem o controle " + texto)
        }

        // Every text the tool draws, nested items included.
        function textos(item) {
            var todos = []
            if (typeof item.text === "string")
                todos.push(item.text)
            if (typeof item.texto === "string")
                todos.push(item.texto)
            for (var i = 0; i < item.children.length; ++i)
                todos = todos.concat(textos(item.children[i]))
            return todos
        }

        function cleanup() {
            Workspace.desligarRemoto()
        }

        function test_seloEBotaoSeguemOListener() {
            var ferramenta = createTemporaryObject(cRemoto, raiz)
            var selo = findChild(ferramenta, "seloRemoto")
            var copiar = findChild(ferramenta, "copiarToken")
            compare(selo.texto, "Desligado")
            verify(!copiar.enabled)

            Workspace.aprovarRemoto = true
            mouseClick(botao(ferramenta, "Ligar"))
            compare(Workspace.ferramentaRemota.painel.estado, "escutando")
            compare(selo.texto, "Escutando em localhost")
            verify(copiar.enabled)

            mouseClick(botao(ferramenta, "Desligar"))
            compare(selo.texto, "Desligado")
            verify(!copiar.enabled)
        }

        function test_copiarTokenUsaAAreaDoSistemaSemMostrarOToken() {
            var ferramenta = createTemporaryObject(cRemoto, raiz)
            var copiar = findChild(ferramenta, "copiarToken")
            Apoio.encurtarEsperaDoToken(300)
            Apoio.colocarNaArea("antes")
            Workspace.aprovarRemoto = true
            mouseClick(botao(ferramenta, "Ligar"))
            mouseClick(copiar)

            var token = Apoio.textoDaArea()
            compare(token.length, 49)
            compare(Apoio.dicaDaArea(), "secret")
            compare(findChild(ferramenta, "avisoToken").text,
                    "Token copiado para a área de transferência. Ele sai de lá em 30 segundos.")
            var desenhados = textos(ferramenta)
            verify(desenhados.length > 5)
            for (var i = 0; i < desenhados.length; ++i)
                verify(desenhados[i].indexOf(token.substring(13)) < 0, desenhados[i])

            tryCompare(Workspace.ferramentaRemota.painel, "aviso", "O token saiu da área de transferência.", 5000)
            compare(Apoio.textoDaArea(), "")
        }
    }
}
