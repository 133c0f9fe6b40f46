import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// A plain horizontal slider in the window's style. It shows `boundValue` unless the user is
// dragging it, and reports each new position through `chosen`.
T.Slider {
    id: control

    property real boundValue: 0
    property string accessibleName

    signal chosen(real value)

    implicitWidth: 120
    implicitHeight: 20
    value: boundValue
    live: true
    snapMode: T.Slider.SnapAlways
    Accessible.role: Accessible.Slider
    Accessible.name: accessibleName

    onMoved: control.chosen(value)
    onPressedChanged: if (!pressed) value = Qt.binding(function() { return control.boundValue })

    background: KitBox {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: control.availableWidth
        height: 4
        cornerRadius: -1
        color: Theme.trackFill
        KitBox {
            width: control.visualPosition * parent.width
            height: parent.height
            cornerRadius: -1
            color: Theme.accent
        }
    }
    handle: KitBox {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: 14
        height: 14
        cornerRadius: -1
        color: "white"
        borderColor: Theme.alpha("black", 0.2)
        borderWidth: 1
    }
}
