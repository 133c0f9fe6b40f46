import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// One row of the settings page: a symbol, a title and an optional key hint, clickable across
// its whole width, highlighted under the pointer.
KitButton {
    id: row

    property string title
    property string symbol
    property string shortcut

    Layout.fillWidth: true
    implicitWidth: content.implicitWidth + 16
    implicitHeight: Math.max(28, content.implicitHeight)
    accessibleName: title

    KitBox {
        anchors.fill: parent
        cornerRadius: 8
        color: Theme.alpha(Theme.primary, row.hovered ? 0.07 : 0)
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 9
        Item {
            implicitWidth: 16
            implicitHeight: icon.height
            SymbolImage {
                id: icon
                anchors.centerIn: parent
                symbol: row.symbol
                pointSize: 12
                color: Theme.secondary
            }
        }
        Text {
            objectName: "title"
            text: row.title
            font: Theme.font(Theme.Callout)
            color: Theme.primary
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "shortcutHint"
            visible: row.shortcut !== ""
            text: row.shortcut
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pointSize: Theme.font(Theme.Caption).pointSize
            // Secondary, not tertiary: the hint is read, and keeps 4.5:1 on the row.
            color: Theme.secondary
        }
    }
}
