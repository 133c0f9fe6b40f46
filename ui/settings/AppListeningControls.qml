import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Settings

// One remembered application's listening preferences: the end of a running timed mute, the
// output it plays through while controlled, its pin in the panel, whether its control is
// restored automatically, and a note while restoration is off for every application.
//
// Inputs: `model` (the AppModel) and `app` ({id, name}).
ColumnLayout {
    id: controls
    objectName: "appListeningControls"

    property QtObject model: null
    property var app: null

    readonly property string appID: app ? app.id : ""

    spacing: 10

    AppListening {
        id: listening
        model: controls.model
        appID: controls.appID
    }

    KitButton {
        id: endMute
        objectName: "endTimedMuteButton"
        visible: listening.hasTimedMute
        implicitWidth: muteLine.implicitWidth + 16
        implicitHeight: muteLine.implicitHeight + 8
        accessibleName: listening.timedMuteText
        onActivated: listening.endTimedMute()

        KitBox {
            anchors.fill: parent
            cornerRadius: -1
            color: Theme.alpha(Theme.caution, 0.11)
        }
        Row {
            id: muteLine
            anchors.centerIn: parent
            spacing: 4
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "timer"
                pointSize: 10
                color: Theme.caution
            }
            Text {
                objectName: "timedMuteText"
                anchors.verticalCenter: parent.verticalCenter
                text: listening.timedMuteText
                font: Theme.font(Theme.Caption, Font.Medium)
                color: Theme.caution
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        AppRoutePicker {
            objectName: "routePicker"
            model: controls.model
            appID: controls.appID
        }
        InfoPopoverButton {
            objectName: "routeInfo"
            message: qsTr("Applies while controlled. If this output disconnects or its format isn’t supported, the app returns to its normal output.")
            accessibilityLabel: qsTr("About output routing")
        }
        Item { Layout.fillWidth: true }
    }

    CardDivider {}

    component PreferenceRow: RowLayout {
        id: preference
        property string title
        property string switchLabel
        property bool on
        signal switched(bool value)
        Layout.fillWidth: true
        Text {
            Layout.fillWidth: true
            text: preference.title
            font: Theme.font(Theme.Callout)
            color: Theme.primary
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        SettingSwitch {
            objectName: "switch"
            small: true
            label: preference.switchLabel
            on: preference.on
            onSwitched: value => preference.switched(value)
        }
    }

    PreferenceRow {
        objectName: "pinRow"
        title: qsTr("Pin in panel")
        switchLabel: qsTr("Pin in the panel")
        on: listening.pinned
        onSwitched: value => listening.setPinned(value)
    }

    PreferenceRow {
        objectName: "restoreRow"
        title: qsTr("Restore control automatically")
        switchLabel: qsTr("Restore control automatically")
        on: listening.restores
        onSwitched: value => listening.setRestores(value)
    }

    RowLayout {
        objectName: "autoRestoreOffNote"
        visible: !listening.autoRestore
        spacing: 6
        Text {
            text: qsTr("Global auto-restore is off.")
            font: Theme.font(Theme.Caption)
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        KitButton {
            id: automationLink
            objectName: "automationLink"
            implicitWidth: linkText.implicitWidth
            implicitHeight: linkText.implicitHeight
            accessibleName: qsTr("Automation…")
            accessibleRole: Accessible.Link
            onActivated: listening.openAutomation()
            Text {
                id: linkText
                text: automationLink.accessibleName
                font: Theme.font(Theme.Caption)
                color: Theme.accent
            }
        }
    }
}
