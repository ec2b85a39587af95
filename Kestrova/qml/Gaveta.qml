import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The module drawer over a dimmed main area. While it is open the window
// disables everything under the veil, so the keyboard cycles inside it.
Item {
    id: gaveta
    objectName: "gaveta"
    property alias fechar: fechar
    property alias abrir: abrir
    signal abriuFerramenta()

    // "Abrir …" when there is one, otherwise the close control.
    function focarPrimeiro() {
        if (abrir.visible)
            abrir.forceActiveFocus(Qt.TabFocusReason)
        else
            fechar.forceActiveFocus(Qt.TabFocusReason)
    }
    readonly property var modulo: Interface.moduloDetalhe
    readonly property bool aberta: Interface.detalhe !== ""
    // Keeps the last module on screen while the drawer slides out.
    property var mostrado: ({})
    onModuloChanged: if (aberta) mostrado = modulo
    Component.onCompleted: if (aberta) mostrado = modulo

    // Hidden once closed, so that nothing of it stays in the tab order.
    visible: aberta || painel.x < width
    Accessible.role: Accessible.Pane

    Rectangle {
        anchors.fill: parent
        color: Theme.veu
        opacity: gaveta.aberta ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Theme.medio } }
        MouseArea {
            anchors.fill: parent
            enabled: gaveta.aberta
            onClicked: Interface.detalhe = ""
            Accessible.name: "Fechar o módulo"
        }
    }

    Rectangle {
        id: painel
        width: Math.min(460, parent.width * 0.5)
        height: parent.height
        x: gaveta.aberta ? parent.width - width : parent.width
        color: Theme.superficie
        Behavior on x { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }
        Accessible.role: Accessible.Dialog
        Accessible.name: gaveta.mostrado.nome || ""

        MouseArea { anchors.fill: parent }

        Rectangle {
            width: 1
            height: parent.height
            color: Theme.line
        }

        Flickable {
            anchors.fill: parent
            contentHeight: conteudo.implicitHeight + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: conteudo
                width: parent.width
                spacing: 0

                Gradiente {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 200
                    raio: 0
                    inicio: gaveta.mostrado.corInicio || Theme.teal
                    fim: gaveta.mostrado.corFim || Theme.tealEscuro

                    Botao {
                        id: fechar
                        objectName: "fecharGaveta"
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.margins: 16
                        text: "Fechar"
                        display: AbstractButton.IconOnly
                        icone: "xmark"
                        onClicked: Interface.detalhe = ""
                        contentItem: Icone { nome: "xmark"; cor: Theme.branco; tamanho: 18 }
                        background: Rectangle {
                            implicitWidth: 38
                            implicitHeight: 38
                            radius: 19
                            color: Theme.veu
                            // Light and dark rings together: one of them stands
                            // out on any module's colours.
                            Rectangle {
                                visible: fechar.visualFocus
                                anchors.fill: parent
                                anchors.margins: -2
                                radius: width / 2
                                color: Theme.transparente
                                border.width: Theme.larguraFoco
                                border.color: Theme.branco
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: -Theme.larguraFoco
                                    radius: width / 2
                                    color: Theme.transparente
                                    border.width: Theme.larguraFoco
                                    border.color: Theme.ink
                                }
                            }
                        }
                    }

                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.bottom: parent.bottom
                        anchors.margins: 28
                        spacing: 10
                        Rectangle {
                            implicitWidth: 60
                            implicitHeight: 60
                            radius: 16
                            color: Theme.veu
                            Icone {
                                anchors.centerIn: parent
                                nome: gaveta.mostrado.simbolo || ""
                                cor: Theme.branco
                                tamanho: 32
                            }
                        }
                        Text {
                            text: gaveta.mostrado.nome || ""
                            color: Theme.branco
                            font.family: Theme.familia
                            font.pointSize: Theme.titulo
                            font.weight: Font.Bold
                        }
                    }
                }

                RowLayout {
                    Layout.margins: 28
                    Layout.bottomMargin: 8
                    spacing: 10
                    Chip { texto: gaveta.mostrado.categoria || ""; tom: "neutro" }
                    Chip {
                        texto: gaveta.mostrado.pacoteSwift ? "módulo C++" : "planejado"
                        tom: gaveta.mostrado.pacoteSwift ? "teal" : "warn"
                        icone: gaveta.mostrado.pacoteSwift ? "checkmark" : "clock"
                    }
                }

                Repeater {
                    model: [
                        { titulo: "O que faz", texto: gaveta.mostrado.descricao || "" },
                        { titulo: "Origem", texto: gaveta.mostrado.origem || "" },
                        { titulo: "Garantias", texto: "✓ Testes só com dados sintéticos\n✓ Ações externas exigem aprovação\n"
                                + (gaveta.mostrado.categoria === "Agentes" ? "✓ Recebe só texto desidentificado"
                                                                          : "✓ Auditoria única no KVCore") }
                    ]
                    delegate: ColumnLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.leftMargin: 28
                        Layout.rightMargin: 28
                        Layout.topMargin: 18
                        spacing: 6
                        Text {
                            text: modelData.titulo
                            color: Theme.inkFraco
                            font.family: Theme.familia
                            font.pointSize: Theme.pequeno
                            font.weight: Font.DemiBold
                            font.capitalization: Font.AllUppercase
                            font.letterSpacing: 0.6
                        }
                        Texto {
                            Layout.fillWidth: true
                            text: modelData.texto
                            font.pointSize: Theme.destaque
                            lineHeight: 1.3
                        }
                    }
                }

                Botao {
                    id: abrir
                    objectName: "botaoAbrir"
                    visible: (gaveta.mostrado.ferramenta || "") !== ""
                    Layout.margins: 28
                    Layout.topMargin: 26
                    principal: true
                    icone: "arrow.up.right.square"
                    text: "Abrir " + (gaveta.mostrado.ferramenta || "")
                    onClicked: {
                        gaveta.abriuFerramenta()
                        Interface.abrirFerramenta(gaveta.mostrado.ferramenta)
                    }
                }

                Rectangle {
                    objectName: "semTela"
                    visible: (gaveta.mostrado.ferramenta || "") === ""
                    Layout.fillWidth: true
                    Layout.margins: 28
                    Layout.topMargin: 26
                    implicitHeight: semTela.implicitHeight + 28
                    radius: Theme.raioPequeno
                    color: Theme.warnClaro
                    Texto {
                        id: semTela
                        anchors.fill: parent
                        anchors.margins: 14
                        text: "Módulo sem tela própria ainda. Ele abre aqui quando a integração ao Halcyra terminar."
                        color: Theme.warn
                    }
                }
            }
        }
    }
}
