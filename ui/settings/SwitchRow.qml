import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// A settings row: a title (with an optional information button) over a caption, a flexible
// space, and a switch that shows `on` and asks for changes through `switched`.
RowLayout {
    id: row

    property string title
    property string caption
    property bool on: false
    property string infoMessage
    property string infoLabel
    signal switched(bool on)

    Layout.fillWidth: true
    spacing: 8

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        spacing: 2
        RowLayout {
            spacing: 6
            Text {
                objectName: "rowTitle"
                text: row.title
                font: Theme.font(Theme.Callout, Font.Medium)
                color: Theme.primary
            }
            InfoPopoverButton {
                visible: row.infoMessage !== ""
                message: row.infoMessage
                accessibilityLabel: row.infoLabel
            }
        }
        Text {
            objectName: "rowCaption"
            Layout.fillWidth: true
            visible: row.caption !== ""
            text: row.caption
            font: Theme.font(Theme.Caption)
            color: Theme.secondary
            wrapMode: Text.Wrap
        }
    }
    SettingsSwitch {
        objectName: "rowSwitch"
        Layout.alignment: Qt.AlignVCenter
        text: row.title
        on: row.on
        onSwitched: on => row.switched(on)
    }
}
