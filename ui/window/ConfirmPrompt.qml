import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// A modal confirmation: the title, the message, "Cancel" and a destructive confirming button.
KitDialog {
    id: prompt

    property string title
    property string message
    property string confirmText

    signal confirmed()



    contentItem: ColumnLayout {
        spacing: 10
        Text {
            objectName: "confirmTitle"
            Layout.fillWidth: true
            text: prompt.title
            textFormat: Text.PlainText
            font: Theme.font(Theme.Headline)
            color: Theme.primary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            Layout.fillWidth: true
            text: prompt.message
            font: Theme.font(Theme.Caption)
            color: Theme.secondary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            StudioSecondaryButton {
                objectName: "confirmCancel"
                Layout.fillWidth: true
                compact: true
                text: qsTr("Cancel")
                onClicked: prompt.close()
            }
            StudioSecondaryButton {
                objectName: "confirmAction"
                Layout.fillWidth: true
                compact: true
                tintColor: Theme.danger
                text: prompt.confirmText
                onClicked: {
                    prompt.close()
                    prompt.confirmed()
                }
            }
        }
    }
}
