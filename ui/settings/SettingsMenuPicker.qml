pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit

// A labelled menu button: shows the chosen entry (`currentIndex`, -1 for none) and opens a list
// of `entries` (texts) below it. Choosing one reports it through `activated`; the owner answers
// by changing `currentIndex`.
RowLayout {
    id: picker

    property string label
    property bool showsLabel: true
    property var entries: []
    property int currentIndex: -1
    property real buttonWidth: -1
    signal activated(int index)

    spacing: 6

    Text {
        objectName: "pickerLabel"
        visible: picker.showsLabel && picker.label !== ""
        text: picker.label
        font: Theme.font(Theme.Callout)
        color: Theme.primary
    }

    KitButton {
        id: button
        objectName: "pickerButton"
        Layout.preferredWidth: picker.buttonWidth > 0 ? picker.buttonWidth : implicitWidth
        hoverEnabled: true
        leftPadding: 8
        rightPadding: 6
        topPadding: 3
        bottomPadding: 3
        implicitWidth: Math.min(260, implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        text: picker.currentIndex >= 0 && picker.currentIndex < picker.entries.length
              ? picker.entries[picker.currentIndex] : ""
        accessibleRole: Accessible.ComboBox
        Accessible.name: picker.label
        Accessible.description: text
        onClicked: menu.opened ? menu.close() : menu.open()

        contentItem: RowLayout {
            spacing: 4
            Text {
                objectName: "pickerValue"
                Layout.fillWidth: true
                text: button.text
                font: Theme.font(Theme.Callout)
                color: Theme.primary
                elide: Text.ElideRight
            }
            SymbolImage {
                symbol: Symbol.name("chevron.up.chevron.down")
                pointSize: 9
                color: Theme.secondary
            }
        }
        background: KitBox {
            cornerRadius: 6
            color: Theme.alpha(Theme.primary, button.down ? 0.16 : button.hovered ? 0.11 : 0.07)
            borderColor: Theme.alpha(Theme.primary, Theme.increasedContrast ? 0.45 : 0.12)
            borderWidth: 1
        }

        T.Popup {
            id: menu
            objectName: "pickerMenu"
            y: button.height + 2
            width: Math.max(button.width, list.implicitWidth + leftPadding + rightPadding)
            padding: 4
            implicitHeight: list.implicitHeight + topPadding + bottomPadding
            // It takes the keyboard focus as it opens, so that Escape closes it.
            focus: true
            closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
            background: TonlarkSurfaceModifier { elevated: true; cornerRadius: 8 }
            contentItem: Column {
                id: list
                spacing: 0
                Repeater {
                    model: picker.entries
                    KitButton {
                        id: entry
                        objectName: "pickerEntry-" + index
                        required property int index
                        required property string modelData
                        width: Math.max(implicitWidth, list.width)
                        implicitWidth: entryText.implicitWidth + 28
                        implicitHeight: 22
                        hoverEnabled: true
                        text: modelData
                        accessibleRole: Accessible.MenuItem
                        Accessible.name: text
                        onClicked: {
                            menu.close();
                            picker.activated(index);
                        }
                        background: KitBox {
                            cornerRadius: 4
                            color: entry.hovered ? Theme.alpha(Theme.accent, 0.18) : "transparent"
                        }
                        contentItem: Item {
                            SymbolImage {
                                visible: picker.currentIndex === entry.index
                                x: 4
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: Symbol.name("checkmark")
                                pointSize: 9
                                color: Theme.primary
                            }
                            Text {
                                id: entryText
                                x: 20
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.text
                                font: Theme.font(Theme.Callout)
                                color: Theme.primary
                            }
                        }
                    }
                }
            }
        }
    }
}
