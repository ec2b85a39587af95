import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The command palette over a dimmed window: type, move with the arrows,
// run with return; a click outside closes it. One row is highlighted at a
// time: the pointer moving over a row selects it.
Item {
    id: paleta
    objectName: "paleta"
    // Just before an entry runs: what it opens takes the focus.
    signal executou()
    // Escape or Ctrl+K closed it.
    signal fechouPeloTeclado()
    // Where the pointer last pointed from; a row that scrolls under a still
    // pointer does not take the selection.
    property point ultimoPonto: Qt.point(-1, -1)

    function confirmar() {
        if (Interface.selecionado < listaResultados.count)
            executou()
        Interface.confirmar()
    }
    function apontar(indice, ponto) {
        if (ponto.x === ultimoPonto.x && ponto.y === ultimoPonto.y)
            return
        // The first point after opening only marks where the pointer rests.
        var primeiro = ultimoPonto.x < 0
        ultimoPonto = ponto
        if (!primeiro)
            Interface.selecionar(indice)
    }
    readonly property bool aberta: Interface.paleta
    property alias busca: campoBusca
    property alias lista: listaResultados

    visible: opacity > 0
    opacity: aberta ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: Theme.rapido } }

    onAbertaChanged: {
        ultimoPonto = Qt.point(-1, -1)
        if (aberta)
            campoBusca.forceActiveFocus()
    }
    Component.onCompleted: if (aberta) campoBusca.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: Theme.veu
        MouseArea {
            anchors.fill: parent
            enabled: paleta.aberta
            onClicked: Interface.paleta = false
            Accessible.name: "Fechar a paleta"
        }
    }

    Rectangle {
        id: caixa
        width: Math.min(680, parent.width - 80)
        height: coluna.implicitHeight
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(60, parent.height * 0.14)
        radius: 18
        color: Theme.superficie
        border.color: Theme.line
        scale: paleta.aberta ? 1 : 0.97
        Behavior on scale { NumberAnimation { duration: Theme.medio; easing.type: Easing.OutCubic } }
        Accessible.role: Accessible.Dialog
        Accessible.name: "Paleta de comandos"

        // Clicks on the box itself stay inside.
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: coluna
            width: parent.width
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 18
                spacing: 12
                Icone { nome: "magnifyingglass"; cor: Theme.teal; tamanho: 22 }
                TextField {
                    id: campoBusca
                    Layout.fillWidth: true
                    placeholderText: "Digite um comando ou módulo…"
                    Accessible.name: "Buscar comando"
                    text: Interface.busca
                    onTextEdited: Interface.busca = text
                    font.family: Theme.familia
                    font.pointSize: Theme.subtitulo
                    color: Theme.ink
                    placeholderTextColor: Theme.inkFraco
                    selectByMouse: true
                    background: null
                    Keys.onDownPressed: (evento) => { Interface.descer(); evento.accepted = true }
                    Keys.onUpPressed: (evento) => { Interface.subir(); evento.accepted = true }
                    Keys.onReturnPressed: (evento) => { paleta.confirmar(); evento.accepted = true }
                    Keys.onEnterPressed: (evento) => { paleta.confirmar(); evento.accepted = true }
                    Keys.onEscapePressed: (evento) => {
                        paleta.fechouPeloTeclado()
                        evento.accepted = true
                    }
                    Keys.onPressed: (evento) => {
                        if (evento.key === Qt.Key_K && (evento.modifiers & Qt.ControlModifier)) {
                            paleta.fechouPeloTeclado()
                            evento.accepted = true
                        }
                    }
                }
                Chip { texto: "Esc"; tom: "neutro" }
            }

            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.line }

            ListView {
                id: listaResultados
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 420)
                Layout.topMargin: count > 0 ? 8 : 0
                Layout.bottomMargin: count > 0 ? 8 : 0
                clip: true
                model: Interface.resultadosModelo
                currentIndex: Interface.selecionado
                highlightFollowsCurrentItem: false
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationEnabled: false
                onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
                Accessible.role: Accessible.List
                Accessible.name: "Resultados"

                delegate: ItemDelegate {
                    id: linha
                    required property string comandoId
                    required property string titulo
                    required property string tipo
                    required property string simbolo
                    required property string atalho
                    required property int index
                    readonly property var modelData: linha
                    readonly property bool marcada: index === Interface.selecionado
                    width: ListView.view.width
                    height: 52
                    text: modelData.titulo
                    Accessible.name: modelData.titulo + ", " + modelData.tipo
                                     + (modelData.atalho !== "" ? ", atalho " + modelData.atalho : "")
                    Accessible.role: Accessible.ListItem
                    Accessible.selected: marcada
                    hoverEnabled: true
                    focusPolicy: Qt.NoFocus
                    onClicked: {
                        paleta.executou()
                        Interface.executar(modelData.comandoId)
                    }
                    HoverHandler {
                        onPointChanged: if (hovered) paleta.apontar(linha.index, point.scenePosition)
                    }
                    leftPadding: 18
                    rightPadding: 18
                    contentItem: RowLayout {
                        spacing: 14
                        Rectangle {
                            implicitWidth: 32
                            implicitHeight: 32
                            radius: 9
                            color: linha.marcada ? Theme.teal : Theme.tealClaro
                            Icone {
                                anchors.centerIn: parent
                                nome: linha.modelData.simbolo
                                cor: linha.marcada ? Theme.branco : Theme.teal
                                tamanho: 17
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: linha.modelData.titulo
                            elide: Text.ElideRight
                            color: Theme.ink
                            font.family: Theme.familia
                            font.pointSize: Theme.destaque
                            font.weight: linha.marcada ? Font.DemiBold : Font.Normal
                        }
                        Chip {
                            visible: linha.modelData.atalho !== ""
                            texto: linha.modelData.atalho
                            tom: "neutro"
                        }
                        Text {
                            text: linha.modelData.tipo
                            color: Theme.inkFraco
                            font.family: Theme.familia
                            font.pointSize: Theme.pequeno
                        }
                        Icone {
                            nome: "arrow.right"
                            cor: Theme.teal
                            tamanho: 15
                            opacity: linha.marcada ? 1 : 0
                        }
                    }
                    background: Rectangle {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        radius: Theme.raioPequeno
                        color: linha.marcada ? Theme.tealClaro : Theme.transparente
                    }
                }
            }

            Texto {
                visible: listaResultados.count === 0
                Layout.fillWidth: true
                Layout.margins: 28
                horizontalAlignment: Text.AlignHCenter
                text: "Nenhum resultado"
                color: Theme.inkSuave
                font.pointSize: Theme.destaque
            }

            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.line }

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 12
                Layout.leftMargin: 18
                spacing: 16
                Texto { text: "↑ ↓ mover"; color: Theme.inkFraco; font.pointSize: Theme.legenda }
                Texto { text: "↵ abrir"; color: Theme.inkFraco; font.pointSize: Theme.legenda }
                Item { Layout.fillWidth: true }
                Texto { text: "Ctrl K"; color: Theme.inkFraco; font.pointSize: Theme.legenda }
            }
        }
    }
}
