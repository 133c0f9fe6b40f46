import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// A one-line text field with its own size (`implicitWidth` 200, one line of body text tall), a
// placeholder drawn while it is empty, the accent border while it has focus, and the accessible
// name `accessibleName`, else the placeholder.
T.TextField {
    id: field

    property string accessibleName

    implicitWidth: 200
    implicitHeight: Math.max(26, contentHeight + topPadding + bottomPadding)
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    verticalAlignment: TextInput.AlignVCenter
    font: Theme.font(Theme.Body)
    color: Theme.primary
    // White on the deep accent: 5.8:1 in light, 7.6:1 in dark.
    selectionColor: Theme.textSelection
    selectedTextColor: "white"
    placeholderTextColor: Theme.tertiary
    selectByMouse: true
    Accessible.role: Accessible.EditableText
    Accessible.name: accessibleName !== "" ? accessibleName : placeholderText

    Text {
        objectName: "placeholder"
        x: field.leftPadding
        y: field.topPadding
        width: field.width - field.leftPadding - field.rightPadding
        height: field.height - field.topPadding - field.bottomPadding
        visible: field.text === "" && field.preeditText === "" && field.placeholderText !== ""
        text: field.placeholderText
        textFormat: Text.PlainText
        font: field.font
        color: field.placeholderTextColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    background: KitBox {
        cornerRadius: 6
        color: Theme.alpha(Theme.primary, 0.05)
        borderColor: field.activeFocus ? Theme.accent : Theme.alpha(Theme.primary, 0.16)
        borderWidth: field.activeFocus ? 2 : 1
    }
}
