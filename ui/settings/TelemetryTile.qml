import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// One summary tile of the diagnostics window: a label, a value (in the accent colour when
// highlighted) and a detail line; value and detail are shown as they are.
Item {
    id: tile

    property string label
    property string value
    property string detail
    property bool highlight: false

    Layout.fillWidth: true
    Layout.preferredWidth: 1
    implicitWidth: column.implicitWidth + 20
    implicitHeight: column.implicitHeight + 16
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value + ", " + detail

    TonlarkSurfaceModifier {
        anchors.fill: parent
        elevated: true
        cornerRadius: 9
    }
    ColumnLayout {
        id: column
        x: 10
        y: 8
        width: tile.width - 20
        spacing: 2
        Text {
            objectName: "tileLabel"
            text: tile.label
            font: Theme.font(Theme.Caption2, Font.DemiBold)
            color: Theme.secondary
        }
        Text {
            objectName: "tileValue"
            Layout.fillWidth: true
            text: tile.value
            textFormat: Text.PlainText
            font: Theme.font(Theme.Callout, Font.DemiBold)
            color: tile.highlight ? Theme.accent : Theme.primary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "tileDetail"
            Layout.fillWidth: true
            text: tile.detail
            textFormat: Text.PlainText
            font: Theme.font(Theme.Caption2)
            color: Theme.tertiary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
