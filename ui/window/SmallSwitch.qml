import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit

// A small on/off switch with its title on the leading side. It does not keep its own state: bind
// `checked` to the model and act in `toggled`.
T.Switch {
    id: control
    // Return and Enter flip it like Space; keyboard focus shows the ring.
    Keys.onReturnPressed: if (control.enabled) { control.toggle(); control.toggled() }
    Keys.onEnterPressed: if (control.enabled) { control.toggle(); control.toggled() }
    KitFocusRing { radius: height / 2 }

    hoverEnabled: true
    implicitWidth: label.implicitWidth + 8 + track.width
    implicitHeight: Math.max(label.implicitHeight, track.height)
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: if (control.enabled) { control.toggle(); control.toggled() }
    Accessible.onToggleAction: if (control.enabled) { control.toggle(); control.toggled() }

    // The template flips `checked` itself; keep the bound value and report the wish instead.
    signal flipped(bool on)
    property bool on: false
    checked: on
    onToggled: {
        const wanted = checked
        checked = Qt.binding(function() { return control.on })
        control.flipped(wanted)
    }

    indicator: KitBox {
        id: track
        x: control.width - width
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 16
        cornerRadius: -1
        color: control.on ? Theme.accent : Theme.alpha(Theme.primary, 0.16)
        KitBox {
            x: control.on ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            cornerRadius: -1
            color: "white"
        }
    }
    contentItem: Text {
        id: label
        text: control.text
        font: Theme.font(Theme.Callout)
        color: Theme.primary
        verticalAlignment: Text.AlignVCenter
        rightPadding: control.indicator.width + 8
    }
}
