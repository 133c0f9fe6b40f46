import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// A shortcut row while the keycap control is not available: the name, the state, the switch
// and the failure text.
ColumnLayout {
    id: row

    property string name
    property bool hasChord: false
    property int keyCode: 0
    property int modifiers: 0
    property string failure
    signal update(bool on, int keyCode, int modifiers)

    spacing: 5

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Text {
            text: row.name
            font: Theme.font(Theme.Callout)
            color: Theme.primary
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
        Text {
            objectName: "chordText"
            text: row.hasChord ? qsTr("On") : qsTr("Off")
            font: Theme.font(Theme.Caption)
            color: Theme.tertiary
        }
        SettingsSwitch {
            objectName: "shortcutSwitch"
            small: true
            text: row.name
            on: row.hasChord
            onSwitched: on => row.update(on, 2, 0x1800)
        }
    }
    RowLayout {
        visible: row.failure !== ""
        Layout.fillWidth: true
        spacing: 4
        SymbolImage {
            Layout.alignment: Qt.AlignTop
            symbol: Symbol.name("exclamationmark.triangle.fill")
            pointSize: 10
            color: Theme.caution
        }
        Text {
            objectName: "failureText"
            Layout.fillWidth: true
            text: row.failure
            font: Theme.font(Theme.Caption)
            color: Theme.caution
            wrapMode: Text.Wrap
        }
    }
}
