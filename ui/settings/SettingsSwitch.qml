import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// A switch that shows `on` and asks for the other position through `switched`; it never changes
// `on` itself, so it always shows what its owner reports. Its label names it for accessibility
// only.
T.AbstractButton {
    id: control

    property bool on: false
    property bool small: false
    signal switched(bool on)

    implicitWidth: small ? 30 : 38
    implicitHeight: small ? 17 : 22
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.CheckBox
    Accessible.name: control.text
    Accessible.checkable: true
    Accessible.checked: control.on
    Accessible.onPressAction: control.clicked()
    Accessible.onToggleAction: control.clicked()

    onClicked: control.switched(!control.on)

    background: KitBox {
        objectName: "track"
        cornerRadius: -1
        color: control.on ? Theme.accent : Theme.alpha(Theme.primary, Theme.dark ? 0.22 : 0.14)
        borderColor: Theme.alpha(Theme.primary, Theme.increasedContrast ? 0.45 : 0.08)
        borderWidth: 1
        opacity: control.enabled ? 1 : 0.5
    }
    contentItem: Item {
        KitBox {
            objectName: "knob"
            readonly property real inset: 2
            width: control.height - 2 * inset
            height: width
            y: inset
            x: control.on ? control.width - width - inset : inset
            cornerRadius: -1
            color: "white"
            borderColor: Qt.rgba(0, 0, 0, 0.12)
            borderWidth: 0.5
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
}
