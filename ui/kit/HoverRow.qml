import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// A selectable, hoverable list row: put the row's content in `contentItem`. Selection tints it and
// draws a border (and, with `showsAccentBar`, a bar at the leading edge); pointer hover tints it
// lightly. `isHovered` follows the pointer unless set.
T.Control {
    id: root

    property real cornerRadius: 8
    property bool isSelected: false
    property bool showsAccentBar: false
    property bool isHovered: hovered

    hoverEnabled: true
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    background: TonlarkHoverRowModifier {
        objectName: "hoverRowBackground"
        cornerRadius: root.cornerRadius
        isSelected: root.isSelected
        showsAccentBar: root.showsAccentBar
        isHovered: root.isHovered
        mirrored: root.mirrored
    }
}
