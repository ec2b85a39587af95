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
            // Both at the top, the icon centred on the title's first line: a
            // row centres on its full height, which is taller than the title
            // while the wrapped text settles and when a long title wraps.
            Icone {
                objectName: "iconeGrupo"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: Math.max(0, (linhaTitulo.height - tamanho) / 2)
                visible: grupo.icone !== ""
                nome: grupo.icone
                cor: Theme.teal
                tamanho: 20
            }
            Texto {
                id: tituloGrupo
                objectName: "tituloGrupo"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                text: grupo.titulo
                font.pointSize: Theme.destaque + 1
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            FontMetrics {
                id: linhaTitulo
                font: tituloGrupo.font
            }
        }
        ColumnLayout {
            id: corpo
            Layout.fillWidth: true
            spacing: 14
        }
    }
}
