import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// Everything inside the window: sidebar, main area, drawer, notice and
// palette, all thin views over the two models. It also keeps the keyboard
// focus where a user expects it: the palette and the drawer hold it while
// open and give it back when they close; whatever a palette entry, a drawer's
// "Abrir" or Ctrl+1…6 opens gets it in its first field.
Item {
    id: espaco
    property alias areaPrincipal: principal
    property alias barraLateral: barra
    property alias gaveta: gaveta
    property alias paleta: paleta
    // The palette or the drawer is open: nothing under it takes the keyboard.
    readonly property bool modal: Interface.paleta || Interface.detalhe !== ""
    // The last item that had the focus outside the palette and the drawer.
    property Item ultimoFoco: null
    // Set when an action opens somewhere new, so that the focus goes there
    // rather than back where it was.
    property bool abrirNovo: false
    // The palette or the drawer was closed from the keyboard: the focus given
    // back shows its ring, as any focus the keyboard moves does.
    property bool fechouPeloTeclado: false

    function fecharPeloTeclado() {
        fechouPeloTeclado = true
        Interface.paleta = false
        Interface.detalhe = ""
    }

    Shortcut {
        sequence: "Ctrl+K"
        context: Qt.ApplicationShortcut
        onActivated: Interface.paleta = !Interface.paleta
    }
    Shortcut {
        sequence: "Escape"
        context: Qt.ApplicationShortcut
        onActivated: espaco.fecharPeloTeclado()
    }
    // One shortcut per section, as the interface model lists them.
    Repeater {
        model: Interface.secoes
        delegate: Item {
            required property var modelData
            Shortcut {
                sequence: modelData.atalho
                context: Qt.ApplicationShortcut
                onActivated: espaco.irPara(modelData.valor)
            }
        }
    }

    function irPara(secao) {
        Interface.paleta = false
        Interface.detalhe = ""
        Interface.secao = secao
        abrirNovo = true
        Qt.callLater(ajustarFoco)
    }

    // Whether `item` lies inside `dentro`.
    function contem(dentro, item) {
        for (var i = item; i; i = i.parent) {
            if (i === dentro)
                return true
        }
        return false
    }

    function focavel(item) {
        return item.visible && item.enabled && item.activeFocusOnTab && item.width > 0 && item.height > 0
    }

    // The first field of `raiz` in tab order: a text field one can type in when there is one,
    // otherwise the first control.
    function primeiroCampo(raiz) {
        var primeiro = null
        var pilha = [raiz]
        while (pilha.length > 0) {
            var item = pilha.shift()
            if (!item.visible || !item.enabled)
                continue
            if (focavel(item) && item !== raiz) {
                if (item.cursorPosition !== undefined && !item.readOnly)
                    return item
                if (!primeiro)
                    primeiro = item
            }
            var filhos = item.children
            var ordem = []
            for (var i = 0; i < filhos.length; ++i)
                ordem.push(filhos[i])
            pilha = ordem.concat(pilha)
        }
        return primeiro
    }

    function focarPrimeiro(raiz) {
        var alvo = primeiroCampo(raiz)
        if (alvo) {
            alvo.forceActiveFocus(Qt.TabFocusReason)
            return true
        }
        return false
    }

    // Runs once the models have settled after the palette or the drawer
    // opened or closed, or after a section was chosen from the keyboard.
    function ajustarFoco() {
        if (Interface.paleta)
            return  // the palette puts the focus in its own search field
        if (Interface.detalhe !== "") {
            abrirNovo = false
            var janela = espaco.Window.window
            if (!janela || !contem(gaveta, janela.activeFocusItem))
                gaveta.focarPrimeiro()
            return
        }
        if (abrirNovo) {
            abrirNovo = false
            if (focarPrimeiro(secaoAtual.item ? secaoAtual.item : principal))
                return
        }
        var motivo = fechouPeloTeclado ? Qt.TabFocusReason : Qt.OtherFocusReason
        fechouPeloTeclado = false
        if (ultimoFoco && ultimoFoco.visible && ultimoFoco.enabled) {
            ultimoFoco.forceActiveFocus(motivo)
            return
        }
        // Never leave typed text without a home.
        barra.focarBuscar()
    }

    onModalChanged: Qt.callLater(ajustarFoco)
    // From the first frame on, typed text has somewhere to go.
    Component.onCompleted: Qt.callLater(ajustarFoco)
    Connections {
        target: Interface
        function onDetalheChanged() { Qt.callLater(espaco.ajustarFoco) }
    }
    Connections {
        target: espaco.Window.window
        ignoreUnknownSignals: true
        function onActiveFocusItemChanged() {
            var item = espaco.Window.window ? espaco.Window.window.activeFocusItem : null
            if (!espaco.modal && item && espaco.contem(espaco, item) && !espaco.contem(paleta, item)
                    && !espaco.contem(gaveta, item))
                espaco.ultimoFoco = item
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.paper
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        BarraLateral {
            id: barra
            Layout.fillHeight: true
            Layout.preferredWidth: Theme.larguraBarra
            // Out of the tab order while the palette or the drawer is open.
            enabled: !espaco.modal
        }

        Item {
            id: principal
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // Notices live in their own band above the page, never over it.
            LinhaAviso {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: faixa.verticalCenter
                z: 1
            }
            Item {
                id: faixa
                width: parent.width
                height: Theme.faixaAviso
            }

            Loader {
                id: secaoAtual
                objectName: "secaoAtual"
                anchors.fill: parent
                anchors.topMargin: Theme.faixaAviso
                enabled: !espaco.modal
                // By address, so that only the section shown is ever compiled
                // and the web engine's types load only with a web view.
                source: {
                    switch (Interface.secao) {
                    case "Apps": return "sections/SecaoApps.qml"
                    case "Agentes": return "sections/SecaoAgentes.qml"
                    case "Ferramentas": return "sections/SecaoFerramentas.qml"
                    case "Segurança": return "sections/SecaoSeguranca.qml"
                    case "Console web": return "sections/SecaoWeb.qml"
                    default: return "sections/SecaoHoje.qml"
                    }
                }
                onLoaded: entrada.restart()
                NumberAnimation {
                    id: entrada
                    target: secaoAtual.item
                    property: "opacity"
                    from: 0.4
                    to: 1
                    duration: Theme.medio
                    easing.type: Easing.OutCubic
                }
            }

            Gaveta {
                id: gaveta
                anchors.fill: parent
                onAbriuFerramenta: {
                    espaco.abrirNovo = true
                    Qt.callLater(espaco.ajustarFoco)
                }
            }
        }
    }

    Paleta {
        id: paleta
        anchors.fill: parent
        z: 30
        onExecutou: espaco.abrirNovo = true
        onFechouPeloTeclado: espaco.fecharPeloTeclado()
    }
}
