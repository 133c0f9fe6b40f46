pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt.labs.platform as Platform
import Tonlark.Kit
import Tonlark.Editors

// The scene control of the panel and of the mixer window's header bar: a menu button named after
// the mix in effect. Its menu applies a saved scene, starts or ends the Calls mix, saves the mix
// as a new scene and updates the applied one (after asking). Give it the workspace.
Item {
    id: picker
    objectName: "scenePicker"

    property QtObject workspace: null

    // The view's own state: the save prompt is shown, its text, the scene the update is about.
    property bool saving: false
    property string name: ""
    property string replacing: ""
    // The widest the label may grow before a name is cut short.
    property real maximumLabelWidth: 190

    readonly property ScenePickerState pickerState: sceneState

    // Each dialog is made the first time it is asked for, and kept; it follows these from then on.
    onSavingChanged: if (saving) saveDialogPlace.active = true
    onReplacingChanged: if (replacing !== "") updateDialogPlace.active = true

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    ScenePickerState {
        id: sceneState
        objectName: "scenePickerState"
        workspace: picker.workspace
    }

    KitButton {
        id: button
        objectName: "scenePickerButton"
        anchors.fill: parent
        // As wide as the whole name (up to `maximumLabelWidth`); given less, the name is cut short.
        // Whole pixels, so that a layout's rounding never leaves the name short of its own width.
        implicitWidth: Math.ceil(Math.min(labelText.implicitWidth, picker.maximumLabelWidth) + pickerSymbol.width
                                 + chevron.width + 2 * label.spacing + 20)
        implicitHeight: label.implicitHeight + 10
        accessibleName: qsTr("Scenes")
        helpText: qsTr("Recall saved volume and EQ, or save your current mix. Scenes do not enable control.")
        accessibleRole: Accessible.ButtonMenu
        Accessible.description: sceneState.accessibleValue
        onActivated: picker.openMenu()

        TonlarkSurfaceModifier { anchors.fill: parent; elevated: true; cornerRadius: 8 }
        KitBox {
            anchors.fill: parent
            cornerRadius: 8
            color: Theme.alpha(Theme.primary, button.pressed ? 0.08 : button.hovered ? 0.04 : 0)
        }

        Row {
            id: label
            anchors.centerIn: parent
            spacing: 5
            SymbolImage {
                id: pickerSymbol
                objectName: "scenePickerSymbol"
                anchors.verticalCenter: parent.verticalCenter
                symbol: sceneState.labelSymbol
                pointSize: 11
                color: Theme.primary
            }
            Text {
                id: labelText
                objectName: "scenePickerLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: sceneState.labelText
                textFormat: Text.PlainText
                maximumLineCount: 1
                // A long scene name is cut short to the room the picker is given, so the strip
                // keeps the panel's width.
                width: Math.max(0, Math.min(implicitWidth, picker.maximumLabelWidth,
                                            button.width - 20 - pickerSymbol.width - chevron.width - 2 * label.spacing))
                elide: Text.ElideRight
                font: Theme.font(Theme.Body)
                color: Theme.primary
            }
            SymbolImage {
                id: chevron
                anchors.verticalCenter: parent.verticalCenter
                symbol: "chevron.up.chevron.down"
                pointSize: 8
                color: Theme.secondary
            }
        }
    }

    // ---- The menu: made on first use (a platform menu needs the widgets' application object,
    // which only the program and the tests that open menus make) ----
    property Platform.Menu menu: null

    function openMenu() {
        if (!menu)
            menu = menuComponent.createObject(picker)
        menu.open(button)
    }

    function beginSave() {
        name = ""
        saving = true
    }
    function beginUpdate() {
        replacing = sceneState.appliedID
    }

    Component {
        id: menuComponent
        Platform.Menu {
            id: sceneMenu
            objectName: "sceneMenu"

            Instantiator {
                model: sceneState.scenes
                delegate: Platform.MenuItem {
                    required property var modelData
                    objectName: "scene-" + modelData.name
                    text: modelData.name
                    // Only the applied scene carries a mark; the others are text alone.
                    checkable: modelData.applied
                    checked: modelData.applied
                    // The scene is applied by its id, as the library holds it when chosen.
                    onTriggered: sceneState.applyScene(modelData.id)
                }
                onObjectAdded: (index, object) => sceneMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => sceneMenu.removeItem(object)
            }
            Platform.MenuSeparator {
                objectName: "scenesSeparator"
                visible: sceneState.scenes.length > 0
            }
            Platform.MenuItem {
                objectName: "endCallMix"
                visible: sceneState.callsEntry === ScenePickerState.EndCallEntry
                text: qsTr("End call mix")
                onTriggered: sceneState.endCallMix()
            }
            Platform.MenuItem {
                objectName: "callsSessionLine"
                visible: sceneState.callsEntry === ScenePickerState.EndCallEntry && sceneState.callsLine !== ""
                enabled: false
                text: sceneState.callsLine
            }
            Platform.MenuItem {
                objectName: "startCallMix"
                visible: sceneState.callsEntry === ScenePickerState.StartCallEntry
                text: qsTr("Start call mix")
                onTriggered: sceneState.startCallMix()
            }
            Platform.MenuItem {
                objectName: "saveAsNewScene"
                text: qsTr("Save as new scene…")
                onTriggered: picker.beginSave()
            }
            Platform.MenuItem {
                objectName: "updateCurrentScene"
                visible: sceneState.showsUpdate
                enabled: sceneState.updateEnabled
                text: qsTr("Update current scene…")
                onTriggered: picker.beginUpdate()
            }
        }
    }

    // ---- The save prompt and the update confirmation ----
    component PickerDialog: KitDialog {
        id: dialog
        property string title
        property string message
        default property alias content: body.data
        parent: T.Overlay.overlay
        padding: 16
        contentItem: ColumnLayout {
            id: body
            // The dialog's name, on the item that shows it.
            objectName: dialog.objectName
            spacing: 10
            Accessible.role: Accessible.Dialog
            Accessible.name: dialog.title
            Text {
                objectName: "dialogTitle"
                Layout.fillWidth: true
                text: dialog.title
                font: Theme.font(Theme.Headline)
                color: Theme.primary
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "dialogMessage"
                visible: dialog.message !== ""
                Layout.fillWidth: true
                text: dialog.message
                font: Theme.font(Theme.Caption)
                color: Theme.secondary
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    component DialogButton: StudioSecondaryButton {
        compact: true
    }

    // A dialog's place: an item for it to be shown from, since a dialog finds its window through its parent.
    KitLoader {
        id: saveDialogPlace
        active: false
        sourceComponent: Item {
            PickerDialog {
                id: saveDialog
                objectName: "saveSceneDialog"
                title: qsTr("Save mix as scene")
                message: qsTr("Saves app and group volumes, mute, and EQ. Output routing and control stay unchanged.")
                onClosed: picker.saving = false
                onAboutToShow: nameField.text = picker.name
                initialFocus: nameField
                Component.onCompleted: if (picker.saving) open()

                Connections {
                    target: picker
                    function onSavingChanged() { picker.saving ? saveDialog.open() : saveDialog.close() }
                }

                KitTextField {
                    id: nameField
                    objectName: "sceneNameField"
                    Layout.fillWidth: true
                    onTextChanged: picker.name = text
                    placeholderText: qsTr("Scene name")
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    DialogButton {
                        objectName: "saveCancelButton"
                        text: qsTr("Cancel")
                        onClicked: picker.saving = false
                    }
                    DialogButton {
                        objectName: "saveButton"
                        text: qsTr("Save")
                        tintColor: Theme.accent
                        enabled: sceneState.canSave(picker.name)
                        onClicked: {
                            sceneState.saveScene(picker.name)
                            picker.saving = false
                        }
                    }
                }
            }
        }
    }

    KitLoader {
        id: updateDialogPlace
        active: false
        sourceComponent: Item {
            PickerDialog {
                id: updateDialog
                objectName: "updateSceneDialog"
                title: qsTr("Update this scene with the current volume and EQ?")
                onClosed: picker.replacing = ""
                Component.onCompleted: if (picker.replacing !== "") open()

                Connections {
                    target: picker
                    function onReplacingChanged() { picker.replacing !== "" ? updateDialog.open() : updateDialog.close() }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    DialogButton {
                        objectName: "updateSceneButton"
                        text: qsTr("Update scene")
                        tintColor: Theme.accent
                        onClicked: {
                            // The scene the dialog was opened for, even if another one was applied since.
                            sceneState.updateScene(picker.replacing)
                            picker.replacing = ""
                        }
                    }
                    DialogButton {
                        objectName: "updateCancelButton"
                        text: qsTr("Cancel")
                        onClicked: picker.replacing = ""
                    }
                }
            }
        }
    }
}
