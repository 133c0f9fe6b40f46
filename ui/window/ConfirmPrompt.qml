import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit

// A modal confirmation: the title, the message, "Cancel" and a destructive confirming button.
T.Popup {
    id: prompt

    property string title
    property string message
    property string confirmText

    signal confirmed()

    modal: true
    focus: true
    anchors.centerIn: T.Overlay.overlay
    width: 300
    padding: 18
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    closePolicy: T.Popup.CloseOnEscape

    T.Overlay.modal: Rectangle { color: Theme.alpha("black", 0.18) }
    background: TonlarkSurfaceModifier { elevated: true; cornerRadius: 12 }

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
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: prompt.close()
            }
            StudioSecondaryButton {
                objectName: "confirmAction"
                Layout.fillWidth: true
                compact: true
                tintColor: Theme.danger
                text: prompt.confirmText
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: {
                    prompt.close()
                    prompt.confirmed()
                }
            }
        }
    }
}
