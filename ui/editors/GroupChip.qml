import QtQuick
import Tonlark.Kit

// One group's chip in the ducking editor: a capsule with a check mark when the group is lowered.
KitButton {
    id: chip

    property string name
    property bool selected: false

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    accessibleName: name
    accessibleRole: Accessible.CheckBox
    accessibleCheckable: true
    accessibleChecked: selected

    KitBox {
        anchors.fill: parent
        cornerRadius: -1
        color: chip.selected ? Theme.accent : Theme.alpha(Theme.primary, 0.06)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            symbol: chip.selected ? "checkmark.circle.fill" : "circle"
            pointSize: 10
            color: chip.selected ? "white" : Theme.primary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.name
            textFormat: Text.PlainText
            font: Theme.font(Theme.Callout, Font.Medium)
            color: chip.selected ? "white" : Theme.primary
        }
    }
}
