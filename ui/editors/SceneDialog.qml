import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit

// A small modal dialog over the whole window: a title, an optional message, an optional name
// field, Cancel and the confirming button. Escape and Cancel cancel; Return confirms while the
// confirming button is enabled. Closing it by any means reports `cancelled` unless it confirmed.
KitDialog {
    id: dialog

    property string title
    property string message
    property bool showsField: false
    property alias fieldText: field.text
    property string fieldLabel
    property string confirmText
    property bool destructive: false
    property bool confirmEnabled: true

    signal confirmed()
    signal cancelled()

    property bool answered: false

    parent: T.Overlay.overlay
    preferredWidth: 320
    initialFocus: showsField ? field : body

    onAboutToShow: answered = false
    onClosed: if (!answered) cancelled()

    function confirm() {
        if (!confirmEnabled)
            return
        answered = true
        confirmed()
        close()
    }


    contentItem: ColumnLayout {
        id: body
        spacing: 10
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title
        Keys.onReturnPressed: dialog.confirm()
        Keys.onEnterPressed: dialog.confirm()

        Text {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            text: dialog.title
            font: Theme.font(Theme.Headline)
            color: Theme.primary
            wrapMode: Text.Wrap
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
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        KitTextField {
            id: field
            objectName: "sceneNameField"
            visible: dialog.showsField
            Layout.fillWidth: true
            placeholderText: dialog.fieldLabel
            Keys.onReturnPressed: dialog.confirm()
            Keys.onEnterPressed: dialog.confirm()
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8
            Item { Layout.fillWidth: true }
            StudioSecondaryButton {
                objectName: "dialogCancelButton"
                compact: true
                text: qsTr("Cancel")
                onClicked: dialog.close()
            }
            StudioSecondaryButton {
                objectName: "dialogDestructiveButton"
                visible: dialog.destructive
                compact: true
                tintColor: Theme.danger
                enabled: dialog.confirmEnabled
                text: dialog.confirmText
                onClicked: dialog.confirm()
            }
            StudioPrimaryButton {
                objectName: "dialogConfirmButton"
                visible: !dialog.destructive
                compact: true
                enabled: dialog.confirmEnabled
                opacity: enabled ? 1 : 0.45
                text: dialog.confirmText
                onClicked: dialog.confirm()
            }
        }
    }
}
