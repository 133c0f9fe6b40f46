import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit

// One entry of a KitMenu: an optional symbol and the title, as wide as they need; `destructive`
// draws it in the danger colour. A checkable entry keeps a column for its check mark. Return and
// Enter choose it, like Space and a click.
T.MenuItem {
    id: item

    property string symbol
    property bool destructive: false

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 10
    hoverEnabled: true
    Accessible.role: Accessible.MenuItem
    Accessible.name: text
    Accessible.checkable: checkable
    Accessible.checked: checked
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    background: KitBox {
        cornerRadius: 5
        borderColor: item.visualFocus ? Theme.accent : "transparent"
        borderWidth: item.visualFocus ? 2 : 0
        color: item.highlighted || item.hovered
               ? Theme.alpha(item.destructive ? Theme.danger : Theme.accent, 0.14) : "transparent"
    }
    contentItem: RowLayout {
        id: row
        spacing: 6
        SymbolImage {
            objectName: "checkMark"
            visible: item.checkable
            opacity: item.checked ? 1 : 0
            symbol: "checkmark"
            pointSize: 10
            color: Theme.accent
            Layout.leftMargin: 6
        }
        SymbolImage {
            visible: item.symbol !== ""
            symbol: item.symbol
            pointSize: 11
            color: item.destructive ? Theme.danger : Theme.secondary
            Layout.leftMargin: 6
        }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: item.symbol === "" && !item.checkable ? 8 : 0
            Layout.rightMargin: 8
            text: item.text
            font: Theme.font(Theme.Callout)
            color: !item.enabled ? Theme.tertiary : item.destructive ? Theme.danger : Theme.primary
            elide: Text.ElideRight
        }
    }
}
