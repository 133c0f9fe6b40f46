import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// Asks before the session's reset: the destructive action or Cancel (Escape too).
Item {
    id: confirmation
    objectName: "resetConfirmation"

    signal confirmed()
    signal cancelled()

    implicitWidth: column.implicitWidth + 24
    implicitHeight: column.implicitHeight + 24
    focus: visible

    Keys.onEscapePressed: cancelled()
    Accessible.role: Accessible.AlertMessage
    Accessible.name: title.text

    TonlarkSurfaceModifier { anchors.fill: parent; elevated: true; cornerRadius: 11 }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6
        Text {
            id: title
            objectName: "confirmationTitle"
            Layout.fillWidth: true
            text: qsTr("Restore normal audio?")
            font: Theme.font(Theme.Callout, Font.DemiBold)
            color: Theme.primary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "confirmationMessage"
            Layout.fillWidth: true
            text: qsTr("This stops discovery, clears remembered apps, and turns off automatic restoration and software master. Saved levels and scenes stay available.")
            font: Theme.font(Theme.Caption)
            color: Theme.secondary
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 6
            Item { Layout.fillWidth: true }
            StudioSecondaryButton {
                objectName: "cancelResetButton"
                compact: true
                text: qsTr("Cancel")
                accessibleRole: Accessible.Button
                Accessible.name: text
                onClicked: confirmation.cancelled()
            }
            StudioSecondaryButton {
                objectName: "confirmResetButton"
                compact: true
                tintColor: Theme.danger
                text: qsTr("Clear remembered controls")
                accessibleRole: Accessible.Button
                Accessible.name: text
                onClicked: confirmation.confirmed()
            }
        }
    }
}
