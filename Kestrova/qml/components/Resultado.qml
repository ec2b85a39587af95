import QtQuick
import QtQuick.Layouts
import Kestrova

// A read-only reply on a ground that says its kind: success, refusal, error or
// plain information, each with its own colour and icon (never colour alone).
// The kind comes from the model beside the text; nothing is read from the words.
Rectangle {
    id: resultado
    // A reply of the models (text and kind together); `text` and `tipo` can
    // still be given apart for lines the screens make themselves.
    property var resposta: null
    property string text: resposta ? resposta.texto : ""
    property string rotulo: "Resultado"
    // Kept for lines the model gives no kind: a warning look.
    property bool alerta: false
    // "sucesso", "recusa", "erro", "atencao" or "neutro".
    property string tipo: resposta ? resposta.tipo : alerta ? "recusa" : "neutro"
    // A reply longer than a screenful shows its start until "Mostrar tudo".
    property int linhasVisiveis: 14
    property bool inteiro: false
    // Decided from the text alone, never from the layout it would cause.
    readonly property bool cortado: !inteiro && (text.length > limiteCaracteres || text.split("\n").length > linhasVisiveis)
    readonly property int limiteCaracteres: 4000
    // A line that no longer describes the state beside it: dimmed, with its time.
    property bool passado: false
    property string hora: ""
    // Room kept for this many lines, so that a short reply after a long one
    // (or a tool shown again) does not move what sits below.
    property int linhasReservadas: 1

    Layout.fillWidth: true
    implicitHeight: Math.max(conteudo.implicitHeight, linhasReservadas * linha.height * conteudo.lineHeight) + 28
                    + (cortado ? 52 : 0)
    // The text wraps to the width a layout gives it, so its height can change
    // while that layout is placing it and no longer listening: the new height
    // is handed over once the layout is done.
    onImplicitHeightChanged: Qt.callLater(entregarAltura)
    function entregarAltura() { Layout.preferredHeight = implicitHeight }
    radius: Theme.raioPequeno
    color: passado ? Theme.papelFundo : Theme.fundoDe(tipo)
    // A status line: assistive technology reads it again when it changes.
    Accessible.role: Accessible.StatusBar
    Accessible.name: rotulo + ": " + (passado ? "Anterior, " + hora + ". " : "") + Theme.palavraDe(tipo) + ". "
                     + resultado.text

    FontMetrics {
        id: linha
        font: conteudo.font
    }

    Icone {
        id: marca
        objectName: "marcaTipo"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 14
        anchors.topMargin: 14 + Math.max(0, (linha.height - tamanho) / 2)
        nome: Theme.iconeDe(resultado.tipo)
        cor: resultado.passado ? Theme.inkFraco : Theme.tintaDe(resultado.tipo)
        tamanho: 17
    }

    Texto {
        id: conteudo
        anchors.left: marca.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 10
        anchors.rightMargin: 14
        anchors.topMargin: 14
        // Only the start is laid out until the whole is asked for.
        text: (resultado.passado ? "Às " + resultado.hora + " · " : "")
              + (resultado.inteiro ? resultado.text : resultado.text.substring(0, resultado.limiteCaracteres))
        maximumLineCount: resultado.cortado ? resultado.linhasVisiveis : 2147483647
        elide: resultado.cortado ? Text.ElideRight : Text.ElideNone
        color: resultado.passado ? Theme.inkFraco : Theme.tintaDe(resultado.tipo)
        font.pointSize: Theme.corpo
        lineHeight: 1.3
    }

    Botao {
        id: mostrarTudo
        objectName: "mostrarTudo"
        visible: resultado.cortado
        anchors.left: conteudo.left
        anchors.top: conteudo.bottom
        anchors.topMargin: 8
        text: "Mostrar tudo"
        onClicked: resultado.inteiro = true
    }
}
