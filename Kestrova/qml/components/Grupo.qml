import QtQuick
import QtQuick.Layouts
import Kestrova

// A titled card holding one tool's group of controls.
Cartao {
    id: grupo
    property string titulo
    property string icone: ""
    default property alias itens: corpo.data

    ColumnLayout {
        width: parent.width
        spacing: 14
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Icone { visible: grupo.icone !== ""; nome: grupo.icone; cor: Theme.teal; tamanho: 20 }
            Texto {
                Layout.fillWidth: true
                text: grupo.titulo
                font.pointSize: Theme.destaque + 1
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        ColumnLayout {
            id: corpo
            Layout.fillWidth: true
            spacing: 14
        }
    }
}
