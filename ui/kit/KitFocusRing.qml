import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// The keyboard focus ring: an accent outline just outside `control` (its parent unless set), shown
// while the control has focus from the keyboard (its `visualFocus`, or `shown` where set).
KitBox {
    id: ring

    property T.Control control: parent as T.Control
    property bool shown: control ? control.visualFocus === true : false
    property real inset: -3
    property real radius: 6

    objectName: "focusRing"
    x: control && control !== parent ? control.x + inset : inset
    y: control && control !== parent ? control.y + inset : inset
    width: control ? control.width - 2 * inset : 0
    height: control ? control.height - 2 * inset : 0
    z: 1000
    visible: shown
    cornerRadius: radius - inset
    borderColor: Theme.accent
    borderWidth: 2
    Accessible.ignored: true
}
