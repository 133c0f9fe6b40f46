pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt.labs.platform as Platform
import Tonlark.Kit
import Tonlark.Settings

// One editable global shortcut: its name, its keycaps (or "Off"), a switch, the failure of its
// registration, and an edit popover with a modifier picker and a key picker. While the popover is
// open the row listens: the next key press with Ctrl, Alt or Super becomes the new chord. The row
// stores nothing: every change goes to the owner as a whole chord, or null, through `updateChord`;
// the owner answers with the new `chord` and `failure`.
ColumnLayout {
    id: control
    objectName: "shortcutControl"

    property string name
    // {keyCode, modifiers}, or null: the shortcut is off.
    property var chord: null
    property string failure
    // The edit popover is shown (and the row listens for a chord).
    property bool editing: false

    signal updateChord(var chord)

    readonly property bool hasChord: chord !== null && chord !== undefined
    readonly property bool listening: editing && hasChord

    spacing: 5

    onHasChordChanged: if (!hasChord) editing = false
    onEditingChanged: {
        if (editing && hasChord)
            popover.open()
        else
            popover.close()
    }

    // A key press while listening: a chord goes to the owner and ends the listening; Escape
    // alone ends it without a change; a lone modifier waits for the key.
    function recordKey(key, modifiers) {
        if (key === Qt.Key_Escape && (modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)) === 0) {
            editing = false
            return true
        }
        if (ShortcutKeys.modifierKey(key))
            return true
        const recorded = ShortcutKeys.chordForKey(key, modifiers)
        if (recorded === null)
            return false
        editing = false
        updateChord(recorded)
        return true
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 2
        Layout.bottomMargin: 2
        spacing: 10

        Text {
            objectName: "shortcutName"
            text: control.name
            textFormat: Text.PlainText
            font: Theme.font(Theme.Callout)
            color: Theme.primary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
        Text {
            objectName: "shortcutOff"
            visible: !control.hasChord
            text: qsTr("Off")
            font: Theme.font(Theme.Caption)
            color: Theme.tertiary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        KitButton {
            id: editButton
            objectName: "editShortcutButton"
            visible: control.hasChord
            implicitWidth: keycaps.implicitWidth
            implicitHeight: keycaps.implicitHeight
            accessibleName: qsTr("Edit shortcut for %1").arg(control.name)
            helpText: qsTr("Edit keyboard shortcut for %1").arg(control.name)
            onActivated: control.editing = !control.editing

            ShortcutKeycapView {
                id: keycaps
                anchors.fill: parent
                chord: control.chord
            }
        }
        ShortcutSwitch {
            objectName: "shortcutSwitch"
            checked: control.hasChord
            accessibleName: control.name
            onToggled: control.updateChord(checked ? ShortcutKeys.proposedChord : null)
        }
    }

    RowLayout {
        objectName: "shortcutFailure"
        visible: control.failure !== ""
        Layout.fillWidth: true
        spacing: 4
        SymbolImage {
            Layout.alignment: Qt.AlignTop
            symbol: "exclamationmark.triangle.fill"
            pointSize: 10
            color: Theme.caution
        }
        Text {
            objectName: "shortcutFailureText"
            Layout.fillWidth: true
            text: control.failure
            textFormat: Text.PlainText
            font: Theme.font(Theme.Caption)
            color: Theme.caution
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }

    component ShortcutSwitch: T.Switch {
        id: toggle
        // Return and Enter flip it like Space; keyboard focus shows the ring.
        Keys.onReturnPressed: if (toggle.enabled) { toggle.toggle(); toggle.toggled() }
        Keys.onEnterPressed: if (toggle.enabled) { toggle.toggle(); toggle.toggled() }
        KitFocusRing { radius: height / 2 }
        property string accessibleName
        implicitWidth: 32
        implicitHeight: 18
        padding: 0
        Accessible.role: Accessible.CheckBox
        Accessible.name: accessibleName
        Accessible.checkable: true
        Accessible.checked: checked
        Accessible.onToggleAction: {
            toggle.toggle()
            toggle.toggled()
        }
        Accessible.onPressAction: {
            toggle.toggle()
            toggle.toggled()
        }
        indicator: KitBox {
            anchors.fill: parent
            cornerRadius: -1
            color: toggle.checked ? Theme.accent : Theme.alpha(Theme.primary, 0.2)
            KitBox {
                width: toggle.height - 4
                height: width
                y: 2
                x: toggle.checked ? toggle.width - width - 2 : 2
                cornerRadius: -1
                color: "white"
                borderColor: Theme.alpha("black", 0.12)
                borderWidth: 0.5
            }
        }
        contentItem: Item {}
    }

    // A picker: its current choice and a chevron; its platform menu lists the choices.
    component MenuPicker: KitButton {
        id: picker
        property var choices: []
        property string labelRole: "label"
        property int currentIndex: -1
        property string menuName
        property var menu: null
        signal chosen(int index)

        implicitHeight: 22
        accessibleRole: Accessible.ComboBox
        Accessible.description: currentIndex >= 0 ? choices[currentIndex][labelRole] : ""
        onActivated: {
            if (!menu)
                menu = menuComponent.createObject(picker)
            menu.open(picker)
        }
        KitBox {
            anchors.fill: parent
            cornerRadius: 5
            color: Theme.alpha(Theme.primary, picker.hovered ? 0.1 : 0.06)
            borderColor: Theme.alpha(Theme.primary, 0.12)
            borderWidth: 0.5
        }
        Text {
            objectName: "pickerValue"
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.right: chevron.left
            anchors.verticalCenter: parent.verticalCenter
            text: picker.currentIndex >= 0 ? picker.choices[picker.currentIndex][picker.labelRole] : ""
            textFormat: Text.PlainText
            font: Theme.font(Theme.Callout)
            color: Theme.primary
            elide: Text.ElideRight
        }
        SymbolImage {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            symbol: "chevron.up.chevron.down"
            pointSize: 8
            color: Theme.secondary
        }
        Component {
            id: menuComponent
            Platform.Menu {
                id: choiceMenu
                objectName: picker.menuName
                Instantiator {
                    model: picker.choices
                    delegate: Platform.MenuItem {
                        required property var modelData
                        required property int index
                        text: modelData[picker.labelRole]
                        checkable: true
                        checked: index === picker.currentIndex
                        onTriggered: picker.chosen(index)
                    }
                    onObjectAdded: (index, object) => choiceMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => choiceMenu.removeItem(object)
                }
            }
        }
    }

    T.Popup {
        id: popover
        objectName: "shortcutPopover"
        parent: editButton
        // Right-aligned with the keycaps, which sit near the row's trailing edge, so the popover
        // stays inside the window; the arrow points at the keycaps' middle.
        x: Math.min(0, editButton.width - width)
        y: editButton.height + 2
        width: 215
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        padding: 14
        topPadding: 14 + frame.arrowHeight
        focus: true
        closePolicy: T.Popup.CloseOnPressOutsideParent
        onClosed: control.editing = false

        background: KitPopoverBackground {
            id: frame
            arrowX: -popover.x + editButton.width / 2
        }

        contentItem: ColumnLayout {
            id: popoverContent
            objectName: "shortcutListener"
            spacing: 10
            focus: true
            Keys.onPressed: event => { event.accepted = control.recordKey(event.key, event.modifiers) }

            Text {
                objectName: "popoverTitle"
                text: control.name
                textFormat: Text.PlainText
                font: Theme.font(Theme.Headline)
                color: Theme.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "listeningHint"
                Layout.fillWidth: true
                text: qsTr("Press a new shortcut with Ctrl, Alt, or Super, or choose one below.")
                font: Theme.font(Theme.Caption)
                color: Theme.secondary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            RowLayout {
                spacing: 8
                MenuPicker {
                    objectName: "modifiersPicker"
                    menuName: "modifiersMenu"
                    Layout.preferredWidth: 96
                    choices: ShortcutKeys.modifierChoices
                    currentIndex: ShortcutKeys.modifierIndex(control.chord)
                    accessibleName: qsTr("Modifiers for %1").arg(control.name)
                    onChosen: index => control.updateChord(
                                  ShortcutKeys.withModifiers(control.chord, choices[index].modifiers))
                }
                MenuPicker {
                    objectName: "keyPicker"
                    menuName: "keyMenu"
                    Layout.preferredWidth: 72
                    choices: ShortcutKeys.keyChoices
                    currentIndex: ShortcutKeys.keyIndex(control.chord)
                    accessibleName: qsTr("Key for %1").arg(control.name)
                    onChosen: index => control.updateChord(ShortcutKeys.withKey(control.chord, choices[index].keyCode))
                }
            }
            RowLayout {
                Layout.fillWidth: true
                StudioSecondaryButton {
                    objectName: "disableShortcutButton"
                    compact: true
                    tintColor: Theme.danger
                    text: qsTr("Disable")
                    accessibleRole: Accessible.Button
                    Accessible.name: text
                    onClicked: {
                        control.editing = false
                        control.updateChord(null)
                    }
                }
                Item { Layout.fillWidth: true }
                StudioPrimaryButton {
                    objectName: "doneShortcutButton"
                    compact: true
                    text: qsTr("Done")
                    accessibleRole: Accessible.Button
                    Accessible.name: text
                    onClicked: control.editing = false
                }
            }
        }
    }
}
