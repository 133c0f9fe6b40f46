pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQml.Models
import Tonlark.Kit
import Tonlark.Window

// The inspector's "Group" picker: "No group" or one of the user's groups.
RowLayout {
    id: picker
    objectName: "groupPicker"

    required property AppInspectorState inspector

    spacing: 8

    Text {
        text: qsTr("Group")
        font: Theme.font(Theme.Callout)
        color: Theme.primary
    }
    Item { Layout.fillWidth: true }
    KitButton {
        id: button
        objectName: "groupPickerButton"
        implicitWidth: Math.min(180, choiceRow.implicitWidth + 16)
        implicitHeight: choiceRow.implicitHeight + 8
        accessibleName: qsTr("Group")
        accessibleRole: Accessible.ComboBox
        Accessible.description: choiceText.text
        onActivated: menu.open()
        KitBox {
            anchors.fill: parent
            cornerRadius: 6
            color: Theme.alpha(Theme.primary, button.hovered ? 0.09 : 0.05)
            borderColor: Theme.alpha(Theme.primary, 0.12)
            borderWidth: 1
        }
        RowLayout {
            id: choiceRow
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 4
            Text {
                id: choiceText
                objectName: "groupPickerText"
                Layout.fillWidth: true
                text: picker.inspector.groupChoices[picker.inspector.groupIndex] || ""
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
        KitMenu {
            id: menu
            objectName: "groupPickerMenu"
            y: button.height + 4
            x: button.width - width
            Instantiator {
                model: picker.inspector.groupChoices
                onObjectAdded: (index, object) => menu.insertItem(index, object)
                onObjectRemoved: (index, object) => menu.removeItem(object)
                delegate: KitMenuItem {
                    required property int index
                    required property string modelData
                    objectName: "groupChoice" + index
                    text: modelData
                    checkable: true
                    checked: index === picker.inspector.groupIndex
                    onTriggered: picker.inspector.chooseGroup(index)
                }
            }
        }
    }
}
