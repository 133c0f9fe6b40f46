import QtQuick
import Tonlark.Kit

// The secondary button: a quiet fill and hairline border in `tintColor` (a colour, or null for the
// neutral text colour); stronger on hover, a little transparent while pressed.
KitButton {
    id: control

    property bool compact: false
    // The label's colour in the current state, for content items that replace the plain label.
    readonly property color labelColor: buttonStyle.labelColor
    property var tintColor: null
    property bool isHovered: hovered

    focusRadius: compact ? 6 : 8
    leftPadding: buttonStyle.horizontalPadding
    rightPadding: buttonStyle.horizontalPadding
    topPadding: buttonStyle.verticalPadding
    bottomPadding: buttonStyle.verticalPadding
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font: buttonStyle.labelFont
    opacity: buttonStyle.buttonOpacity

    contentItem: Text {
        objectName: "label"
        text: control.text
        font: control.font
        color: buttonStyle.labelColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: StudioSecondaryButtonStyle {
        id: buttonStyle
        objectName: "buttonBackground"
        compact: control.compact
        tintColor: control.tintColor
        isHovered: control.isHovered
        isPressed: control.down
    }
}
