pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Qt.labs.platform as Platform
import Tonlark.Kit

// A picker in the desktop's popup-button form: the title (when shown), then a button with the
// chosen entry's text that opens a menu of the entries. `entries` are {text, value, selected};
// choosing one reports its value through `chosen` (the owner changes the model).
RowLayout {
    id: picker

    property string title
    property bool showsTitle: true
    property var entries: []
    property string currentText
    // The button's name for assistive technology (defaults to the title).
    property string accessibleName: title
    property real maximumButtonWidth: 260

    signal chosen(var value)

    readonly property Item button: menuButton

    spacing: 8

    Text {
        objectName: "pickerTitle"
        visible: picker.showsTitle
        text: picker.title
        font: Theme.font(Theme.Callout)
        color: Theme.primary
        Accessible.ignored: true
    }

    KitButton {
        id: menuButton
        objectName: "pickerButton"
        Layout.fillWidth: true
        Layout.maximumWidth: picker.maximumButtonWidth
        implicitWidth: Math.min(buttonLine.implicitWidth + 14, picker.maximumButtonWidth)
        implicitHeight: 22
        accessibleName: picker.accessibleName
        accessibleRole: Accessible.ComboBox
        Accessible.description: picker.currentText
        onActivated: picker.openMenu()

        KitBox {
            anchors.fill: parent
            cornerRadius: 6
            color: Theme.alpha(Theme.primary, menuButton.hovered ? 0.1 : 0.06)
            borderColor: Theme.alpha(Theme.primary, 0.12)
            borderWidth: 1
        }
        RowLayout {
            id: buttonLine
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 6
            spacing: 4
            Text {
                objectName: "pickerText"
                Layout.fillWidth: true
                text: picker.currentText
                textFormat: Text.PlainText
                font: Theme.font(Theme.Callout)
                color: Theme.primary
                elide: Text.ElideRight
            }
            SymbolImage {
                symbol: "chevron.up.chevron.down"
                pointSize: 9
                color: Theme.secondary
            }
        }
    }

    // The menu, made on first use: a platform menu needs the widgets' application object.
    property Platform.Menu menu: null

    function openMenu() {
        if (!menu)
            menu = menuComponent.createObject(picker)
        menu.open(menuButton)
    }

    Component {
        id: menuComponent
        Platform.Menu {
            id: entryMenu
            objectName: "pickerMenu"
            Instantiator {
                model: picker.entries
                delegate: Platform.MenuItem {
                    required property var modelData
                    text: modelData.text
                    checkable: true
                    checked: modelData.selected
                    onTriggered: {
                        picker.chosen(modelData.value);
                        checked = Qt.binding(() => modelData.selected);
                    }
                }
                onObjectAdded: (index, object) => entryMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => entryMenu.removeItem(object)
            }
        }
    }
}
