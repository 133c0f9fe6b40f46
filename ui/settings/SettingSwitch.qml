import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// A switch-style toggle. It shows `on` and never flips itself: a press (or the accessible toggle)
// asks for the other state through `switched`, the owner changes the model, and the model's new
// value comes back through `on`. `label` names it for assistive technology; it is not drawn.
KitButton {
    id: control

    property bool on: false
    property bool small: false
    property string label

    signal switched(bool value)

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: small ? 28 : 34
    implicitHeight: small ? 16 : 20
    padding: 0
    opacity: enabled ? 1 : 0.45

    accessibleRole: Accessible.CheckBox
    Accessible.name: control.label
    accessibleCheckable: true
    accessibleChecked: control.on
    onClicked: control.switched(!control.on)

    background: KitBox {
        objectName: "track"
        cornerRadius: -1
        color: control.on ? Theme.accent : Theme.alpha(Theme.primary, control.hovered ? 0.2 : 0.15)
        borderColor: control.on ? "transparent" : Theme.alpha(Theme.primary, 0.12)
        borderWidth: control.on ? 0 : 1
    }
    contentItem: Item {
        KitBox {
            objectName: "knob"
            readonly property real side: control.height - 4
            width: side
            height: side
            y: 2
            x: control.on ? control.width - side - 2 : 2
            cornerRadius: -1
            color: "#ffffff"
            borderColor: Qt.rgba(0, 0, 0, 0.12)
            borderWidth: 0.5
        }
    }
}
