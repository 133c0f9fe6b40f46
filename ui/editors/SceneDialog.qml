import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit

// A small modal dialog over the whole window: a title, an optional message, an optional name
// field, Cancel and the confirming button. Escape and Cancel cancel; Return confirms while the
// confirming button is enabled. Closing it by any means reports `cancelled` unless it confirmed.
T.Popup {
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
    anchors.centerIn: parent
    width: 320
    modal: true
    focus: true
    padding: 18
    closePolicy: T.Popup.CloseOnEscape
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    onAboutToShow: {
        answered = false
        if (showsField)
            field.forceActiveFocus()
    }
    onClosed: if (!answered) cancelled()

    function confirm() {
        if (!confirmEnabled)
            return
        answered = true
        confirmed()
        close()
    }

    T.Overlay.modal: Rectangle { color: Theme.alpha("black", Theme.dark ? 0.4 : 0.2) }

    background: TonlarkSurfaceModifier { elevated: true; cornerRadius: 12 }

    contentItem: ColumnLayout {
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
        T.TextField {
            id: field
            objectName: "sceneNameField"
            visible: dialog.showsField
            Layout.fillWidth: true
            implicitHeight: 26
            leftPadding: 8
            rightPadding: 8
            verticalAlignment: TextInput.AlignVCenter
            placeholderText: dialog.fieldLabel
            placeholderTextColor: Theme.tertiary
            font: Theme.font(Theme.Body)
            color: Theme.primary
            selectionColor: Theme.alpha(Theme.accent, 0.35)
            selectedTextColor: Theme.primary
            Accessible.role: Accessible.EditableText
            Accessible.name: dialog.fieldLabel
            Keys.onReturnPressed: dialog.confirm()
            Keys.onEnterPressed: dialog.confirm()
            background: KitBox {
                cornerRadius: 6
                color: Theme.alpha(Theme.primary, 0.05)
                borderColor: field.activeFocus ? Theme.alpha(Theme.accent, 0.8) : Theme.alpha(Theme.primary, 0.18)
                borderWidth: 1
            }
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
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: dialog.close()
            }
            StudioSecondaryButton {
                objectName: "dialogDestructiveButton"
                visible: dialog.destructive
                compact: true
                tintColor: Theme.danger
                enabled: dialog.confirmEnabled
                text: dialog.confirmText
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: dialog.confirm()
            }
            StudioPrimaryButton {
                objectName: "dialogConfirmButton"
                visible: !dialog.destructive
                compact: true
                enabled: dialog.confirmEnabled
                opacity: enabled ? 1 : 0.45
                text: dialog.confirmText
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: dialog.confirm()
            }
        }
    }
}
