import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Settings

// Every global keyboard shortcut as one editable row: the panel's and quick mute, the app and
// output actions with their target and step, then every scene and every group. Each change goes
// to the model, which stores it and registers the hot keys again; a refused registration's text
// comes back under its row.
ColumnLayout {
    id: editor

    property QtObject model: null

    spacing: 14

    ShortcutEditorModel {
        id: shortcuts
        objectName: "shortcutEditorModel"
        model: editor.model
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.alpha(Theme.primary, 0.1)
    }

    component Rows: ColumnLayout {
        id: block
        property alias rows: repeater.model
        spacing: 6
        Layout.fillWidth: true
        Repeater {
            id: repeater
            ColumnLayout {
                id: entry
                required property int index
                required property string shortcutKey
                required property string name
                required property bool hasChord
                required property int chordKeyCode
                required property int chordModifiers
                required property string failure
                Layout.fillWidth: true
                spacing: 6
                Divider { visible: entry.index > 0 }
                ShortcutControl {
                    objectName: "shortcutRow-" + entry.shortcutKey
                    Layout.fillWidth: true
                    name: entry.name
                    chord: entry.hasChord ? ({ keyCode: entry.chordKeyCode, modifiers: entry.chordModifiers }) : null
                    failure: entry.failure
                    onUpdateChord: chord => shortcuts.update(entry.shortcutKey, chord !== null && chord !== undefined,
                                                             chord ? chord.keyCode : 0, chord ? chord.modifiers : 0)
                }
            }
        }
    }

    ColumnLayout {
        objectName: "panelBlock"
        Layout.fillWidth: true
        spacing: 8
        SectionEyebrow { title: qsTr("Panel & quick mix") }
        Rows { rows: shortcuts.panelRows }
    }

    Divider {}

    ColumnLayout {
        objectName: "actionsBlock"
        Layout.fillWidth: true
        spacing: 10
        RowLayout {
            spacing: 6
            SectionEyebrow { title: qsTr("App & output controls") }
            InfoPopoverButton {
                message: qsTr("App shortcuts change the saved level; they never enable control. Choose a specific app to adjust it while another app is in front.")
                accessibilityLabel: qsTr("About app shortcuts")
            }
        }
        RowLayout {
            spacing: 12
            SettingsMenuPicker {
                objectName: "targetPicker"
                label: qsTr("Target app")
                entries: shortcuts.targetEntries
                currentIndex: shortcuts.targetIndex
                onActivated: index => shortcuts.chooseTarget(index)
            }
            SettingsMenuPicker {
                objectName: "stepPicker"
                label: qsTr("Step")
                buttonWidth: 125 - 40
                entries: shortcuts.stepEntries
                currentIndex: shortcuts.stepIndex
                onActivated: index => shortcuts.chooseStep(index)
            }
        }
        Rows { rows: shortcuts.actionRows }
    }

    Divider {
        objectName: "scenesDivider"
        visible: shortcuts.sceneRows.count > 0
    }
    ColumnLayout {
        objectName: "scenesBlock"
        visible: shortcuts.sceneRows.count > 0
        Layout.fillWidth: true
        spacing: 6
        SectionEyebrow { title: qsTr("Scenes") }
        Rows { rows: shortcuts.sceneRows }
    }

    Divider {
        objectName: "groupsDivider"
        visible: shortcuts.groupRows.count > 0
    }
    ColumnLayout {
        objectName: "groupsBlock"
        visible: shortcuts.groupRows.count > 0
        Layout.fillWidth: true
        spacing: 6
        SectionEyebrow { title: qsTr("Groups") }
        Rows { rows: shortcuts.groupRows }
    }

    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        SettingsButton {
            objectName: "retryShortcutsButton"
            small: true
            text: qsTr("Retry shortcuts")
            onClicked: shortcuts.retry()
        }
    }
}
