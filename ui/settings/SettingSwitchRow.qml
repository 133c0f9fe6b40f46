import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// One switch row of a settings card: the title (with an optional information button) over a
// caption line, and the switch at the far end. `switched` carries the state asked for.
RowLayout {
    id: row

    property string title
    property string caption
    property string info
    property string infoLabel
    // The switch's own name for assistive technology (defaults to the title).
    property string switchLabel: title
    property bool on: false
    property bool switchEnabled: true
    property bool titleDimmed: false
    property alias toggle: toggle

    signal switched(bool value)

    Layout.fillWidth: true
    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 2

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                objectName: "title"
                Layout.fillWidth: row.info === ""
                text: row.title
                font: Theme.font(Theme.Callout, Font.Medium)
                color: row.titleDimmed ? Theme.secondary : Theme.primary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            InfoPopoverButton {
                objectName: "info"
                visible: row.info !== ""
                message: row.info
                accessibilityLabel: row.infoLabel
            }
            Item {
                visible: row.info !== ""
                Layout.fillWidth: true
            }
        }
        Text {
            objectName: "caption"
            visible: row.caption !== ""
            Layout.fillWidth: true
            text: row.caption
            font: Theme.font(Theme.Caption)
            color: Theme.secondary
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    SettingSwitch {
        id: toggle
        objectName: "switch"
        Layout.alignment: row.caption !== "" ? Qt.AlignTop : Qt.AlignVCenter
        label: row.switchLabel
        on: row.on
        enabled: row.switchEnabled
        onSwitched: value => row.switched(value)
    }
}
