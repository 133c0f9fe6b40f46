import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// The card about the actions other programs can run: the three actions on the session bus and
// through the tonlark-actions command, and a way to the desktop's keyboard-shortcut settings,
// where a custom shortcut can run them.
SettingsCard {
    id: card

    signal openKeyboardSettings()

    title: qsTr("Automation actions")
    icon: Symbol.name("sparkles")

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 10

        Text {
            objectName: "actionsText"
            Layout.fillWidth: true
            text: qsTr("Run a Tonlark action from scripts, launchers or a desktop keyboard shortcut with the tonlark-actions command, or over the session bus as app.tonlark.Tonlark.")
            font: Theme.font(Theme.Callout)
            color: Theme.secondary
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            StatusBadge {
                objectName: "applySceneBadge"
                text: qsTr("Apply Scene")
                icon: Symbol.name("square.stack")
                tone: StatusBadge.Neutral
            }
            StatusBadge {
                objectName: "setAppVolumeBadge"
                text: qsTr("Set App Volume")
                icon: Symbol.name("speaker.wave.2")
                tone: StatusBadge.Neutral
            }
            StatusBadge {
                objectName: "muteGroupBadge"
                text: qsTr("Mute Group")
                icon: Symbol.name("folder")
                tone: StatusBadge.Neutral
            }
            Item { Layout.fillWidth: true }
            SettingsButton {
                objectName: "keyboardSettingsButton"
                small: true
                text: qsTr("Keyboard settings…")
                onClicked: card.openKeyboardSettings()
            }
        }
    }
}
