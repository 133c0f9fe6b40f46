pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Qt.labs.platform as Platform
import Tonlark.Kit
import Tonlark.Editors

// The Calls setup: a voice app the Calls scene plays at full volume and a music app it mutes,
// what applying it will do, and the save. The choices start empty every time the sheet is made.
// A save the workspace refuses keeps the sheet open and says why.
Item {
    id: sheet
    objectName: "callsPresetSetup"

    property QtObject model: null
    // Identifiers of the chosen applications; "" for none.
    property string voiceID: ""
    property string musicID: ""
    // Why the last save was refused; "" while nothing was refused.
    property string saveProblem: ""

    signal dismissed()

    readonly property alias setup: setupModel
    readonly property int revision: setupModel.revision
    readonly property string voiceName: revision >= 0 ? setupModel.appName(voiceID) : ""
    readonly property string musicName: revision >= 0 ? setupModel.appName(musicID) : ""
    readonly property bool showsPreview: voiceName !== "" && musicName !== ""
    readonly property var needingControl: showsPreview && revision >= 0 ? setupModel.namesNeedingControl(voiceID, musicID) : []
    readonly property bool canSave: voiceID !== "" && musicID !== "" && voiceID !== musicID

    implicitWidth: 460
    implicitHeight: column.implicitHeight + 44
    focus: true

    onVoiceIDChanged: saveProblem = ""
    onMusicIDChanged: saveProblem = ""

    function save() {
        if (!canSave)
            return
        const problem = setupModel.save(voiceID, musicID)
        saveProblem = problem
        if (problem === "")
            dismissed()
    }

    Keys.onReturnPressed: save()
    Keys.onEnterPressed: save()
    Keys.onEscapePressed: dismissed()

    CallsPresetSetupModel {
        id: setupModel
        objectName: "callsSetupModel"
        model: sheet.model
    }

    StudioCanvasBackground { anchors.fill: parent }

    // A picker of the saved apps: "Choose an app", then every saved app; `excluded` (the other
    // picker's choice) cannot be chosen.
    component AppPicker: KitButton {
        id: picker
        property string label
        property string chosenID
        property string excluded
        property string menuName
        property var menu: null
        signal chosen(string id)

        implicitHeight: 26
        accessibleName: label
        accessibleRole: Accessible.ComboBox
        Accessible.description: value.text
        onActivated: {
            if (!menu)
                menu = menuComponent.createObject(picker)
            menu.open(picker)
        }

        RowLayout {
            anchors.fill: parent
            spacing: 8
            Text {
                text: picker.label
                font: Theme.font(Theme.Callout)
                color: Theme.primary
            }
            Item { Layout.fillWidth: true }
            Text {
                id: value
                objectName: "pickerValue"
                Layout.maximumWidth: 220
                text: sheet.revision >= 0 && setupModel.appName(picker.chosenID) !== ""
                      ? setupModel.appName(picker.chosenID) : qsTr("Choose an app")
                textFormat: Text.PlainText
                font: Theme.font(Theme.Callout)
                color: picker.chosenID === "" ? Theme.secondary : Theme.primary
                elide: Text.ElideRight
            }
            SymbolImage {
                symbol: "chevron.up.chevron.down"
                pointSize: 9
                color: Theme.secondary
            }
        }

        Component {
            id: menuComponent
            Platform.Menu {
                id: appMenu
                objectName: picker.menuName
                Platform.MenuItem {
                    text: qsTr("Choose an app")
                    checkable: true
                    checked: picker.chosenID === ""
                    onTriggered: picker.chosen("")
                }
                Instantiator {
                    model: setupModel.apps
                    delegate: Platform.MenuItem {
                        required property var modelData
                        text: modelData.name
                        checkable: true
                        checked: modelData.id === picker.chosenID
                        enabled: modelData.id !== picker.excluded
                        onTriggered: picker.chosen(modelData.id)
                    }
                    onObjectAdded: (index, object) => appMenu.insertItem(index + 1, object)
                    onObjectRemoved: (index, object) => appMenu.removeItem(object)
                }
            }
        }
    }

    ColumnLayout {
        id: column
        x: 22
        y: 22
        width: sheet.width - 44
        spacing: 16

        RowLayout {
            spacing: 10
            Item {
                implicitWidth: 34
                implicitHeight: 34
                Accessible.ignored: true
                KitBox {
                    anchors.fill: parent
                    cornerRadius: 9
                    color: Theme.accent
                }
                SymbolImage {
                    anchors.centerIn: parent
                    symbol: "phone.fill"
                    pointSize: 16
                    color: "white"
                }
            }
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "callsTitle"
                    text: qsTr("Set up Calls")
                    font: Theme.font(Theme.Title3, Font.DemiBold)
                    color: Theme.primary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    text: qsTr("Keep your voice app clear and mute music while on a call.")
                    font: Theme.font(Theme.Caption)
                    color: Theme.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        SettingsCard {
            objectName: "choiceCard"
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                AppPicker {
                    objectName: "voicePicker"
                    menuName: "voiceMenu"
                    Layout.fillWidth: true
                    label: qsTr("Voice app")
                    chosenID: sheet.voiceID
                    excluded: sheet.musicID
                    onChosen: id => sheet.voiceID = id
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.alpha(Theme.primary, 0.1)
                }
                AppPicker {
                    objectName: "musicPicker"
                    menuName: "musicMenu"
                    Layout.fillWidth: true
                    label: qsTr("Music app")
                    chosenID: sheet.musicID
                    excluded: sheet.voiceID
                    onChosen: id => sheet.musicID = id
                }
            }
        }

        RowLayout {
            objectName: "discoveryHint"
            visible: setupModel.showsDiscoveryHint
            Layout.fillWidth: true
            spacing: 10
            Text {
                Layout.fillWidth: true
                text: qsTr("Enable sound discovery and play audio in two supported apps so they appear here.")
                font: Theme.font(Theme.Caption)
                color: Theme.secondary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            StudioSecondaryButton {
                objectName: "enableDiscoveryButton"
                visible: setupModel.showsEnableDiscovery
                compact: true
                text: qsTr("Enable discovery")
                accessibleRole: Accessible.Button
                Accessible.name: text
                onClicked: setupModel.startMonitoring()
            }
        }

        SettingsCard {
            objectName: "previewCard"
            visible: sheet.showsPreview
            Layout.fillWidth: true
            title: qsTr("When you apply Calls")
            icon: "checkmark.circle"
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    spacing: 6
                    SymbolImage { symbol: "speaker.wave.2.fill"; pointSize: 12; color: Theme.accent }
                    Text {
                        objectName: "voicePreview"
                        Layout.fillWidth: true
                        text: qsTr("%1 volume set to 100%").arg(sheet.voiceName)
                        font: Theme.font(Theme.Callout)
                        color: Theme.accent
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                RowLayout {
                    spacing: 6
                    SymbolImage { symbol: "speaker.slash.fill"; pointSize: 12; color: Theme.caution }
                    Text {
                        objectName: "musicPreview"
                        Layout.fillWidth: true
                        text: qsTr("%1 muted").arg(sheet.musicName)
                        font: Theme.font(Theme.Callout)
                        color: Theme.caution
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Text {
                    objectName: "controlNote"
                    visible: sheet.needingControl.length > 0
                    Layout.fillWidth: true
                    text: qsTr("Play audio and enable control for %1 to hear the change.")
                          .arg(setupModel.joinedNames(sheet.needingControl))
                    font: Theme.font(Theme.Caption)
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Group and output controls still affect what you hear.")
                    font: Theme.font(Theme.Caption2)
                    color: Theme.tertiary
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Text {
            objectName: "replacementNote"
            visible: setupModel.hasExistingScene
            Layout.fillWidth: true
            text: qsTr("Saving replaces the levels and EQ in %1 with this setup.").arg(setupModel.existingSceneName)
            font: Theme.font(Theme.Caption)
            color: Theme.secondary
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        RowLayout {
            objectName: "saveProblem"
            visible: sheet.saveProblem !== ""
            Layout.fillWidth: true
            spacing: 6
            SymbolImage {
                Layout.alignment: Qt.AlignTop
                symbol: "exclamationmark.triangle.fill"
                pointSize: 11
                color: Theme.caution
            }
            Text {
                objectName: "saveProblemText"
                Layout.fillWidth: true
                text: sheet.saveProblem
                textFormat: Text.PlainText
                font: Theme.font(Theme.Caption)
                color: Theme.caution
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            StudioSecondaryButton {
                objectName: "cancelCallsButton"
                text: qsTr("Cancel")
                accessibleRole: Accessible.Button
                Accessible.name: text
                onClicked: sheet.dismissed()
            }
            StudioPrimaryButton {
                objectName: "saveCallsButton"
                enabled: sheet.canSave
                opacity: enabled ? 1 : 0.45
                text: setupModel.hasExistingScene ? qsTr("Update Calls scene") : qsTr("Save Calls scene")
                accessibleRole: Accessible.Button
                Accessible.name: text
                onClicked: sheet.save()
            }
        }
    }
}
