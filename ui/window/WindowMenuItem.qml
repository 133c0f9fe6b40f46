import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit

// One entry of a WindowMenu: an optional symbol and the title; `destructive` draws it in the
// danger colour.
T.MenuItem {
    id: item

    property string symbol
    property bool destructive: false

    implicitWidth: 228
    implicitHeight: row.implicitHeight + 10
    hoverEnabled: true
    Accessible.role: Accessible.MenuItem
    Accessible.name: text

    background: KitBox {
        cornerRadius: 5
        color: item.highlighted || item.hovered
               ? Theme.alpha(item.destructive ? Theme.danger : Theme.accent, 0.14) : "transparent"
    }
    contentItem: RowLayout {
        id: row
        spacing: 6
        SymbolImage {
            visible: item.symbol !== ""
            symbol: item.symbol
            pointSize: 11
            color: item.destructive ? Theme.danger : Theme.secondary
            Layout.leftMargin: 6
        }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: item.symbol === "" ? 8 : 0
            Layout.rightMargin: 8
            text: item.text
            font: Theme.font(Theme.Callout)
            color: !item.enabled ? Theme.tertiary : item.destructive ? Theme.danger : Theme.primary
            elide: Text.ElideRight
        }
    }
}
