import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The sidebar: the logo and version, "Buscar" and the six sections, all
// reachable with Tab (Space or Return presses them).
Rectangle {
    id: barra
    objectName: "barraLateral"
    color: Theme.superficie

    function focarBuscar() { buscar.forceActiveFocus(Qt.OtherFocusReason) }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.line
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        anchors.topMargin: 26
        spacing: 6

        RowLayout {
            spacing: 12
            Layout.bottomMargin: 18
            Gradiente {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                raio: 11
                inicio: Theme.gradienteLogoInicio
                fim: Theme.gradienteLogoFim
                Icone {
                    anchors.centerIn: parent
                    nome: "logo"
                    cor: Theme.branco
                    tamanho: 24
                }
            }
            Column {
                spacing: 1
                Text {
                    text: "Kestrova"
                    color: Theme.ink
                    font.family: Theme.familia
                    font.pointSize: Theme.subtitulo
                    font.weight: Font.Bold
                    font.letterSpacing: -0.3
                }
                Text {
                    text: "Halcyra · Linux " + Interface.versao
                    color: Theme.inkFraco
                    font.family: Theme.familia
                    font.pointSize: Theme.legenda
                }
            }
        }

        ItemDelegate {
            id: buscar
            objectName: "buscar"
            Layout.fillWidth: true
            focusPolicy: Qt.StrongFocus
            Keys.onReturnPressed: (evento) => { clicked(); evento.accepted = true }
            Keys.onEnterPressed: (evento) => { clicked(); evento.accepted = true }
            Layout.bottomMargin: 14
            text: "Buscar"
            Accessible.name: "Buscar"
            hoverEnabled: true
            onClicked: Interface.paleta = true
            leftPadding: 12
            rightPadding: 10
            contentItem: RowLayout {
                spacing: 10
                Icone { nome: "magnifyingglass"; cor: Theme.inkSuave; tamanho: 19 }
                Text {
                    Layout.fillWidth: true
                    text: buscar.text
                    color: Theme.inkSuave
                    font.family: Theme.familia
                    font.pointSize: Theme.corpo
                }
                Rectangle {
                    implicitWidth: atalho.implicitWidth + 12
                    implicitHeight: 22
                    radius: 6
                    color: Theme.superficie
                    border.color: Theme.line
                    Text {
                        id: atalho
                        anchors.centerIn: parent
                        text: "Ctrl K"
                        color: Theme.inkFraco
                        font.family: Theme.familia
                        font.pointSize: Theme.legenda
                    }
                }
            }
            background: Rectangle {
                implicitHeight: 42
                radius: Theme.raioPequeno
                color: buscar.hovered ? Theme.tealClaro : Theme.papelFundo
                border.width: buscar.visualFocus ? Theme.larguraFoco : 0
                border.color: Theme.foco
            }
        }

        Repeater {
            model: Interface.secoes
            delegate: ItemDelegate {
                id: entrada
                objectName: "lateral" + modelData.valor
                required property var modelData
                readonly property bool atual: Interface.secao === modelData.valor
                Layout.fillWidth: true
                text: modelData.valor
                Accessible.name: modelData.valor
                Accessible.description: "Atalho " + modelData.atalho
                Accessible.role: Accessible.PageTab
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: modelData.valor + " · " + modelData.atalho
                Accessible.selected: atual
                hoverEnabled: true
                leftPadding: 12
                focusPolicy: Qt.StrongFocus
                onClicked: Interface.secao = modelData.valor
                Keys.onReturnPressed: (evento) => { clicked(); evento.accepted = true }
                Keys.onEnterPressed: (evento) => { clicked(); evento.accepted = true }
                contentItem: RowLayout {
                    spacing: 12
                    Icone {
                        nome: entrada.modelData.icone
                        cor: entrada.atual ? Theme.teal : Theme.inkSuave
                        tamanho: 21
                    }
                    Text {
                        Layout.fillWidth: true
                        text: entrada.text
                        color: entrada.atual ? Theme.tealEscuro : Theme.ink
                        font.family: Theme.familia
                        font.pointSize: Theme.destaque - 1
                        font.weight: entrada.atual ? Font.DemiBold : Font.Normal
                    }
                }
                background: Rectangle {
                    implicitHeight: 44
                    radius: Theme.raioPequeno
                    color: entrada.atual ? Theme.tealClaro : entrada.hovered ? Theme.papelFundo : Theme.transparente
                    border.width: entrada.visualFocus ? Theme.larguraFoco : 0
                    border.color: Theme.foco
                    Behavior on color { ColorAnimation { duration: Theme.rapido } }
                    Rectangle {
                        visible: entrada.atual
                        width: 3
                        height: 20
                        radius: 2
                        x: 0
                        anchors.verticalCenter: parent.verticalCenter
                        color: Theme.teal
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: rodape.implicitHeight + 24
            radius: Theme.raioPequeno
            color: Theme.papelFundo
            ColumnLayout {
                id: rodape
                anchors.fill: parent
                anchors.margins: 12
                spacing: 4
                RowLayout {
                    spacing: 8
                    Icone { nome: "lock"; cor: Theme.teal; tamanho: 15 }
                    Text {
                        text: "Dados sintéticos"
                        color: Theme.ink
                        font.family: Theme.familia
                        font.pointSize: Theme.pequeno
                        font.weight: Font.DemiBold
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: "Nada é gravado em disco. MV só leitura."
                    wrapMode: Text.Wrap
                    color: Theme.inkSuave
                    font.family: Theme.familia
                    font.pointSize: Theme.legenda
                }
            }
        }
    }
}
