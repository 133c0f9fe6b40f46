import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// A modal prompt for a name: the title, an optional message, one text field, "Cancel" and the
// confirming button, which stays disabled while the name is empty once trimmed. Return in the
// field does nothing of its own.
KitDialog {
    id: prompt

    property string title
    property string message
    property string placeholder
    property string confirmText
    property alias text: field.text

    signal confirmed(string name)


    initialFocus: field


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
        KitTextField {
            id: field
            objectName: "promptField"
            Layout.fillWidth: true
            placeholderText: prompt.placeholder
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            StudioSecondaryButton {
                objectName: "promptCancel"
                Layout.fillWidth: true
                compact: true
                text: qsTr("Cancel")
                onClicked: prompt.close()
            }
            StudioPrimaryButton {
                objectName: "promptConfirm"
                Layout.fillWidth: true
                compact: true
                text: prompt.confirmText
                enabled: field.text.trim() !== ""
                onClicked: {
                    const name = field.text
                    prompt.close()
                    prompt.confirmed(name)
                }
            }
        }
    }
}
