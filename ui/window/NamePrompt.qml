import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit

// A modal prompt for a name: the title, an optional message, one text field, "Cancel" and the
// confirming button, which stays disabled while the name is empty once trimmed. Return in the
// field does nothing of its own.
T.Popup {
    id: prompt

    property string title
    property string message
    property string placeholder
    property string confirmText
    property alias text: field.text

    signal confirmed(string name)

    modal: true
    focus: true
    anchors.centerIn: T.Overlay.overlay
    width: 300
    padding: 18
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    closePolicy: T.Popup.CloseOnEscape

    onOpened: field.forceActiveFocus()

    T.Overlay.modal: Rectangle { color: Theme.alpha("black", 0.18) }
    background: TonlarkSurfaceModifier { elevated: true; cornerRadius: 12 }

    contentItem: ColumnLayout {
        spacing: 10
        Text {
            objectName: "promptTitle"
            Layout.fillWidth: true
            text: prompt.title
            font: Theme.font(Theme.Headline)
            color: Theme.primary
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            visible: prompt.message !== ""
            Layout.fillWidth: true
            text: prompt.message
            font: Theme.font(Theme.Caption)
            color: Theme.secondary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        T.TextField {
            id: field
            objectName: "promptField"
            Layout.fillWidth: true
            implicitHeight: 26
            leftPadding: 8
            rightPadding: 8
            verticalAlignment: TextInput.AlignVCenter
            font: Theme.font(Theme.Body)
            color: Theme.primary
            selectionColor: Theme.alpha(Theme.accent, 0.4)
            selectedTextColor: Theme.primary
            placeholderText: prompt.placeholder
            placeholderTextColor: Theme.tertiary
            Accessible.role: Accessible.EditableText
            Accessible.name: prompt.placeholder
            background: KitBox {
                cornerRadius: 6
                color: Theme.alpha(Theme.primary, 0.05)
                borderColor: field.activeFocus ? Theme.accent : Theme.alpha(Theme.primary, 0.16)
                borderWidth: 1
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            StudioSecondaryButton {
                objectName: "promptCancel"
                Layout.fillWidth: true
                compact: true
                text: qsTr("Cancel")
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: prompt.close()
            }
            StudioPrimaryButton {
                objectName: "promptConfirm"
                Layout.fillWidth: true
                compact: true
                text: prompt.confirmText
                enabled: field.text.trim() !== ""
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: {
                    const name = field.text
                    prompt.close()
                    prompt.confirmed(name)
                }
            }
        }
    }
}
