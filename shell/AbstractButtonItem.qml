import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// A plain button drawn by its children: hover and press come from the template, the tooltip
// from `helpText`, the accessible name from `accessibleName`.
T.AbstractButton {
    id: control

    property string accessibleName
    property string helpText

    signal activated()

    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: activated()
    onClicked: activated()

    KitToolTip {
        text: control.helpText
        visible: control.hovered && control.helpText !== ""
    }
}
