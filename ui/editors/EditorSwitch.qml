import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// A switch-style toggle whose label is hidden; `accessibleName` names it.
T.Switch {
    id: control
    // Return and Enter flip it like Space; keyboard focus shows the ring.
    Keys.onReturnPressed: if (control.enabled) { control.toggle(); control.toggled() }
    Keys.onEnterPressed: if (control.enabled) { control.toggle(); control.toggled() }
    KitFocusRing { radius: height / 2 }

    property string accessibleName

    implicitWidth: 32
    implicitHeight: 18
    padding: 0
    hoverEnabled: true

    Accessible.role: Accessible.CheckBox
    Accessible.name: accessibleName
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: if (control.enabled) { control.toggle(); control.toggled() }
    Accessible.onToggleAction: if (control.enabled) { control.toggle(); control.toggled() }

    indicator: Item {
        anchors.fill: parent
        KitBox {
            objectName: "switchTrack"
            anchors.fill: parent
            cornerRadius: -1
            color: control.checked ? Theme.accent : Theme.alpha(Theme.primary, 0.16)
        }
        KitBox {
            objectName: "switchKnob"
            width: control.height - 4
            height: control.height - 4
            y: 2
            x: control.checked ? control.width - width - 2 : 2
            cornerRadius: -1
            color: "white"
            borderColor: Theme.alpha("black", 0.12)
            borderWidth: 0.5
        }
    }
    contentItem: Item {}
}
