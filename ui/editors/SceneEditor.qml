pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Window
import Qt.labs.platform as Platform
import Tonlark.Kit
import Tonlark.Shell
import Tonlark.Editors

// The scenes page of the mixer window: the saved scenes as cards, saving the current mix,
// adding the presets, the Calls setup, and the dialogs that save, rename, update and delete
// scenes. It keeps only which dialog is open and the name being typed; the scenes live in the
// model's workspace.
Item {
    id: editor
    objectName: "sceneEditor"

    // The running AppModel (plain, so that the mixer window can host the page by name).
    property QtObject model: null

    // View state: which dialog is open. A scene is named by its id, so a dialog acts on the
    // scene as the library holds it when the dialog's button is pressed.
    property bool savingNew: false
    property bool configuringCalls: false
    property string renaming: ""
    property string replacing: ""
    property string deleting: ""
    property string name: ""

    readonly property alias scenes: sceneModel
    readonly property int dialogKind: savingNew ? 1 : renaming !== "" ? 2 : replacing !== "" ? 3 : deleting !== "" ? 4 : 0

    implicitWidth: 760
    implicitHeight: 560

    StudioCanvasBackground { anchors.fill: parent }

    SceneEditorModel {
        id: sceneModel
        objectName: "sceneEditorModel"
        model: editor.model
    }

    function saveCurrentMix() {
        name = ""
        savingNew = true
    }
    function startRename(id) {
        name = sceneModel.sceneName(id)
        renaming = id
    }
    function closeDialogs() {
        savingNew = false
        renaming = ""
        replacing = ""
        deleting = ""
    }

    Flickable {
        id: flick
        objectName: "scenesScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        T.ScrollIndicator.vertical: T.ScrollIndicator {
            active: true
            padding: 2
            contentItem: KitBox {
                implicitWidth: 4
                cornerRadius: -1
                color: Theme.alpha(Theme.primary, 0.3)
                visible: flick.contentHeight > flick.height
            }
        }

        ColumnLayout {
            id: page
            x: 20
            y: 20
            width: Math.min(920, flick.width - 40)
            spacing: 18

            RowLayout {
                objectName: "scenesHeader"
                Layout.fillWidth: true
                spacing: 10

                ColumnLayout {
                    Layout.alignment: Qt.AlignBottom
                    spacing: 2
                    Text {
                        objectName: "scenesTitle"
                        text: qsTr("Saved mixes")
                        font: Theme.font(Theme.Title2, Font.DemiBold)
                        color: Theme.primary
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("Recall volume and EQ without changing your output or enabling control.")
                        font: Theme.font(Theme.Callout)
                        color: Theme.secondary
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 12
                }
                StudioPrimaryButton {
                    id: saveButton
                    objectName: "saveCurrentMixButton"
                    Layout.alignment: Qt.AlignBottom
                    text: qsTr("Save current mix…")
                    accessibleRole: Accessible.Button
                    Accessible.name: text
                    onClicked: editor.saveCurrentMix()
                    contentItem: Row {
                        spacing: 5
                        SymbolImage {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "plus"
                            pointSize: 11
                            color: saveButton.labelColor
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: saveButton.text
                            font: saveButton.font
                            color: saveButton.labelColor
                        }
                    }
                }
                StudioSecondaryButton {
                    id: presetButton
                    objectName: "addPresetButton"
                    Layout.alignment: Qt.AlignBottom
                    text: qsTr("Add preset")
                    accessibleRole: Accessible.ButtonMenu
                    Accessible.name: text
                    onClicked: editor.openPresetMenu()
                    contentItem: Row {
                        spacing: 5
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: presetButton.text
                            font: presetButton.font
                            color: presetButton.labelColor
                        }
                        SymbolImage {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "chevron.up.chevron.down"
                            pointSize: 9
                            color: presetButton.labelColor
                        }
                    }
                }
            }

            // One adaptive column 310 to 480 wide per 324 points, 14 apart.
            Flow {
                id: grid
                objectName: "sceneGrid"
                visible: sceneModel.sceneCount > 0
                Layout.fillWidth: true
                spacing: 14
                readonly property int columns: Math.max(1, Math.floor((width + 14) / (310 + 14)))
                readonly property real cardWidth: Math.min(480, (width - 14 * (columns - 1)) / columns)

                Repeater {
                    model: sceneModel.cards
                    delegate: SceneCard {
                        width: grid.cardWidth
                        // The id is read when the action happens: the card may show another state by then.
                        onApply: sceneModel.applyScene(scene.id)
                        onToggleCallMix: sceneModel.toggleCallMix(scene.id)
                        onRename: editor.startRename(scene.id)
                        onOverwrite: editor.replacing = scene.id
                        onRemove: editor.deleting = scene.id
                    }
                }
            }

            Item {
                objectName: "scenesPlaceholder"
                visible: sceneModel.sceneCount === 0
                Layout.fillWidth: true
                implicitHeight: Math.max(280, placeholder.implicitHeight + 40)
                Accessible.role: Accessible.StaticText
                Accessible.name: placeholderTitle.text

                TonlarkSurfaceModifier { anchors.fill: parent; elevated: false; cornerRadius: 13 }
                ColumnLayout {
                    id: placeholder
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 40, 360)
                    spacing: 8
                    SymbolImage {
                        Layout.alignment: Qt.AlignHCenter
                        symbol: "square.stack"
                        pointSize: 24
                        color: Theme.secondary
                    }
                    Text {
                        id: placeholderTitle
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("Save a mix you love")
                        font: Theme.font(Theme.Title3, Font.DemiBold)
                        color: Theme.primary
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Set your app levels in Mixer, then click Save current mix or start from a preset.")
                        font: Theme.font(Theme.Callout)
                        color: Theme.secondary
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }

    // The "Add preset" menu, made on first use.
    property Platform.Menu presetMenu: null
    function openPresetMenu() {
        if (!presetMenu)
            presetMenu = presetMenuComponent.createObject(editor)
        presetMenu.open(presetButton)
    }
    Component {
        id: presetMenuComponent
        Platform.Menu {
            id: menu
            objectName: "presetMenu"
            Platform.MenuItem {
                objectName: "setUpCallsItem"
                text: qsTr("Set up Calls…")
                icon.source: Symbol.source("phone.fill", Theme.primary)
                onTriggered: editor.configuringCalls = true
            }
            Instantiator {
                model: sceneModel.presets
                delegate: Platform.MenuItem {
                    required property var modelData
                    text: modelData.title
                    enabled: modelData.enabled
                    onTriggered: sceneModel.addPreset(modelData.preset)
                }
                onObjectAdded: (index, object) => menu.insertItem(index + 1, object)
                onObjectRemoved: (index, object) => menu.removeItem(object)
            }
            Platform.MenuSeparator {}
            Platform.MenuItem {
                objectName: "addAllPresetsItem"
                text: qsTr("Add all other presets")
                enabled: sceneModel.canAddAllPresets
                onTriggered: sceneModel.addAllPresets()
            }
        }
    }

    // The one dialog of the page, set up for whichever is open.
    SceneDialog {
        id: dialog
        objectName: "sceneDialog"
        title: editor.dialogKind === 1 ? qsTr("Save mix as scene")
               : editor.dialogKind === 2 ? qsTr("Rename scene")
               : editor.dialogKind === 3 ? qsTr("Update this scene with the current volume and EQ?")
               : qsTr("Delete this saved scene?")
        message: editor.dialogKind === 1
                 ? qsTr("Saves app and group volumes, mute, and EQ. Output routing and control stay unchanged.") : ""
        showsField: editor.dialogKind === 1 || editor.dialogKind === 2
        fieldLabel: qsTr("Scene name")
        confirmText: editor.dialogKind === 3 ? qsTr("Update scene")
                     : editor.dialogKind === 4 ? qsTr("Delete scene") : qsTr("Save")
        destructive: editor.dialogKind === 4
        confirmEnabled: !showsField || sceneModel.acceptsName(fieldText)
        onFieldTextChanged: if (showsField) editor.name = fieldText
        onConfirmed: {
            if (editor.dialogKind === 1)
                sceneModel.saveScene(editor.name)
            else if (editor.dialogKind === 2)
                sceneModel.renameScene(editor.renaming, editor.name)
            else if (editor.dialogKind === 3)
                sceneModel.recaptureScene(editor.replacing)
            else if (editor.dialogKind === 4)
                sceneModel.deleteScene(editor.deleting)
        }
        onClosed: editor.closeDialogs()
    }
    onDialogKindChanged: {
        if (dialogKind !== 0) {
            dialog.fieldText = editor.name
            dialog.open()
        } else {
            dialog.close()
        }
    }

    // The Calls setup, a window of its own over the mixer window; made anew each time it opens.
    Window {
        id: callsWindow
        objectName: "callsSetupWindow"
        visible: editor.configuringCalls
        transientParent: editor.Window.window
        modality: Qt.WindowModal
        flags: Qt.Dialog
        title: qsTr("Set up Calls")
        width: 460
        height: callsLoader.item ? Math.ceil(callsLoader.implicitHeight) : 300
        minimumWidth: 460
        maximumWidth: 460
        color: "transparent"
        onClosing: editor.configuringCalls = false

        KitLoader {
            id: callsLoader
            anchors.fill: parent
            active: editor.configuringCalls
            focus: true
            sourceComponent: CallsPresetSetup {
                model: editor.model
                focus: true
                onDismissed: editor.configuringCalls = false
            }
        }
    }
}
