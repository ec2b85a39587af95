import QtQuick
import QtQuick.Layouts
import Kestrova

// A read-only reply on a ground that says its kind: success, refusal, error or
// plain information, each with its own colour and icon (never colour alone).
// The kind comes from the model beside the text; nothing is read from the words.
Rectangle {
    id: resultado
    property alias text: conteudo.text
    property string rotulo: "Resultado"
    // Kept for lines the model gives no kind: a warning look.
    property bool alerta: false
    // "sucesso", "recusa", "erro" or "neutro".
    property string tipo: alerta ? "recusa" : "neutro"
    // Room kept for this many lines, so that a short reply after a long one
    // (or a tool shown again) does not move what sits below.
    property int linhasReservadas: 1

    Layout.fillWidth: true
    implicitHeight: Math.max(conteudo.implicitHeight, linhasReservadas * linha.height * conteudo.lineHeight) + 28
    radius: Theme.raioPequeno
    color: Theme.fundoDe(tipo)
    // A status line: assistive technology reads it again when it changes.
    Accessible.role: Accessible.StatusBar
    Accessible.name: rotulo + ": " + Theme.palavraDe(tipo) + ". " + conteudo.text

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
        cor: Theme.tintaDe(resultado.tipo)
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
        color: Theme.tintaDe(resultado.tipo)
        font.pointSize: Theme.corpo
        lineHeight: 1.3
    }
}
