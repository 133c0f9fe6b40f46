pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// The base of every button: draw it through `contentItem` and `background`, or children.
// - Only the left button clicks; a right-click emits `secondaryClicked` (for a context menu) and
//   nothing else. Put no pointer handler inside a button: Qt then reports a right-click as a click.
// - Tab reaches it (a click leaves the focus where it was); Space, Return and Enter press it; the
//   screen reader's Press action does what a click does.
// - Keyboard focus draws the kit's focus ring (`focusRadius` is its corner).
// - The accessible name is `accessibleName`, else the text; the tooltip is `helpText`.
// `activated` follows `clicked`, for the views that listen to it.
T.AbstractButton {
    id: control

    property string accessibleName
    property string helpText
    property real focusRadius: 6

    signal activated()
    signal secondaryClicked()

    // A press from the keyboard or the screen reader: what a click does.
    function trigger() {
        if (!control.enabled)
            return
        if (control.checkable)
            control.toggle()
        control.clicked()
    }

    hoverEnabled: true
    // Tab reaches it; a click does not take the focus from where the user is typing.
    focusPolicy: Qt.TabFocus
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    // The role assistive technology reads; a kind of button sets its own here, not on Accessible,
    // so that this default cannot win over it when `checkable` changes.
    property int accessibleRole: checkable ? Accessible.CheckBox : Accessible.Button
    // The checked state assistive technology reads. A kind of button that shows another state
    // than `checked` (a switch that never flips itself, a chosen segment or preset) sets these,
    // not Accessible's: Qt's buttons write their own `checked` there as they are made.
    property bool accessibleCheckable: checkable
    property bool accessibleChecked: checked
    Accessible.role: accessibleRole
    Accessible.name: accessibleName !== "" ? accessibleName : text
    Accessible.checkable: accessibleCheckable
    Accessible.checked: accessibleChecked
    Accessible.onPressAction: control.trigger()
    Accessible.onToggleAction: control.trigger()
    Keys.onReturnPressed: control.trigger()
    Keys.onEnterPressed: control.trigger()
    onClicked: activated()

    MouseArea {
        objectName: "secondaryButtons"
        anchors.fill: parent
        z: 100
        acceptedButtons: Qt.RightButton | Qt.MiddleButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                control.secondaryClicked()
        }
    }

    KitFocusRing {
        radius: control.focusRadius
    }

    HoverToolTip {
        target: control
        text: control.helpText
        shown: control.hovered
    }
}
