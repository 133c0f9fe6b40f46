import QtQuick
import Tonlark.Kit

// The primary button: a teal gradient with a soft glow; brightens on hover, darkens and shrinks a
// little while pressed. `isHovered` follows the pointer unless set; `down` follows the press unless set.
KitButton {
    id: control

    property bool compact: false
    // The label's colour in the current state, for content items that replace the plain label.
    readonly property color labelColor: buttonStyle.labelColor
    property bool isHovered: hovered

    focusRadius: compact ? 6 : 8
    leftPadding: buttonStyle.horizontalPadding
    rightPadding: buttonStyle.horizontalPadding
    topPadding: buttonStyle.verticalPadding
    bottomPadding: buttonStyle.verticalPadding
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font: buttonStyle.labelFont
    scale: buttonStyle.buttonScale

    contentItem: Text {
        objectName: "label"
        text: control.text
        font: control.font
        color: buttonStyle.labelColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: StudioPrimaryButtonStyle {
        id: buttonStyle
        objectName: "buttonBackground"
        compact: control.compact
        isHovered: control.isHovered
        isPressed: control.down
    }
}
