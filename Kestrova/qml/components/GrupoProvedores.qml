import QtQuick
import QtQuick.Layouts
import Kestrova
import Kestrova.Models

// The provider key and the extra hosts of each agent whose tool needs a key.
// A key typed here is never drawn again: the field is a password field,
// emptied once saved, and the row says only whether a key is set.
Grupo {
    id: grupo
    objectName: "grupoProvedores"
    titulo: "Chaves dos provedores"
    icone: "key"

    readonly property var provedores: Workspace.provedores

    Texto {
        Layout.fillWidth: true
        color: Theme.inkSuave
        text: "Cada chave vai só para a ferramenta do seu agente, pelo ambiente, dentro do sandbox. "
              + "Sem “Lembrar no chaveiro do sistema”, ela fica só na memória desta sessão."
    }

    Resultado {
        objectName: "estadoChaveiro"
        visible: text !== ""
        rotulo: "Chaveiro do sistema"
        resposta: grupo.provedores.chaveiro
    }

    Repeater {
        model: grupo.provedores.agentes
        delegate: ColumnLayout {
            id: linha
            required property string modelData
            readonly property var estado: grupo.provedores.estados[modelData] || ({})
            objectName: "provedor_" + modelData
            Layout.fillWidth: true
            spacing: 10
            property bool aberta: false

            function salvar() {
                grupo.provedores.salvarChave(modelData, campoChave.text, lembrar.checked)
                campoChave.text = ""
            }
            function permitir() {
                grupo.provedores.adicionarHost(modelData, campoHost.text)
                if (linha.estado.mensagemTipo === "sucesso")
                    campoHost.text = ""
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.line
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Texto {
                    text: linha.estado.nome || ""
                    font.pointSize: Theme.destaque
                    font.weight: Font.DemiBold
                }
                Texto {
                    text: linha.estado.variavel || ""
                    color: Theme.inkSuave
                    font.pointSize: Theme.pequeno
                }
                Texto {
                    objectName: "estadoChave"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignRight
                    text: "Chave: " + (linha.estado.estado || "")
                          + ((linha.estado.hosts || []).length > 0
                             ? " · hosts extras: " + linha.estado.hosts.length : "")
                    color: linha.estado.definida ? Theme.teal : Theme.inkSuave
                    font.weight: Font.DemiBold
                }
                // Closed at first, so that the screen opens on its title and
                // its rules and no field below the fold takes the keyboard.
                Botao {
                    objectName: "editarProvedor"
                    text: linha.aberta ? "Fechar" : "Chave e hosts"
                    Accessible.name: (linha.aberta ? "Fechar a chave e os hosts do " : "Editar a chave e os hosts do ")
                                     + (linha.estado.nome || "")
                    onClicked: {
                        linha.aberta = !linha.aberta
                        if (linha.aberta)
                            campoChave.entrada.forceActiveFocus(Qt.TabFocusReason)
                    }
                }
            }
            Campo {
                id: campoChave
                visible: linha.aberta
                Layout.fillWidth: true
                rotulo: "Chave do " + (linha.estado.nome || "")
                placeholderText: linha.estado.definida ? "digite outra chave para trocar" : "cole a chave aqui"
                entrada.objectName: "campoChave"
                entrada.echoMode: TextInput.Password
                entrada.inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onConfirmado: linha.salvar()
            }
            RowLayout {
                visible: linha.aberta
                Layout.fillWidth: true
                spacing: 12
                Interruptor {
                    id: lembrar
                    objectName: "lembrar"
                    Layout.fillWidth: true
                    text: "Lembrar no chaveiro do sistema"
                    checked: !!linha.estado.lembrada
                }
                Botao {
                    objectName: "salvarChave"
                    text: "Salvar"
                    principal: true
                    Accessible.name: "Salvar a chave do " + (linha.estado.nome || "")
                    enabled: campoChave.text !== ""
                    onClicked: linha.salvar()
                }
                Botao {
                    objectName: "esquecerChave"
                    text: "Esquecer"
                    Accessible.name: "Esquecer a chave do " + (linha.estado.nome || "")
                    enabled: !!linha.estado.definida || !!linha.estado.lembrada
                    onClicked: grupo.provedores.esquecerChave(linha.modelData)
                }
            }

            Texto {
                visible: linha.aberta
                Layout.fillWidth: true
                color: Theme.inkSuave
                text: "Hosts do provedor: " + (linha.estado.fixos || []).join(", ")
            }
            Repeater {
                model: linha.estado.hosts || []
                delegate: RowLayout {
                    required property string modelData
                    visible: linha.aberta
                    objectName: "hostExtra"
                    spacing: 12
                    Texto {
                        text: "Host extra: " + modelData
                    }
                    Botao {
                        objectName: "removerHost"
                        text: "Remover"
                        Accessible.name: "Remover " + modelData
                        onClicked: grupo.provedores.removerHost(linha.modelData, modelData)
                    }
                }
            }
            RowLayout {
                visible: linha.aberta
                Layout.fillWidth: true
                spacing: 12
                Campo {
                    id: campoHost
                    Layout.fillWidth: true
                    rotulo: "Host extra do " + (linha.estado.nome || "") + " (HOST:PORTA)"
                    placeholderText: "llm.hospital.local:8443"
                    entrada.objectName: "campoHost"
                    entrada.inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    onConfirmado: linha.permitir()
                }
                Botao {
                    objectName: "permitirHost"
                    Layout.alignment: Qt.AlignBottom
                    text: "Permitir host"
                    enabled: campoHost.text.trim() !== ""
                    onClicked: linha.permitir()
                }
            }
            Resultado {
                objectName: "mensagemProvedor"
                visible: text !== ""
                rotulo: linha.estado.nome || ""
                text: linha.estado.mensagem || ""
                tipo: linha.estado.mensagemTipo || "neutro"
            }
        }
    }
}
