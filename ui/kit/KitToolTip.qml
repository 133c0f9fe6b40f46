import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// The kit's tooltip: a small raised label shown after the pointer rests on its parent.
T.ToolTip {
    id: root

    delay: 700
    implicitWidth: Math.min(implicitContentWidth + leftPadding + rightPadding, 320)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 6
    leftPadding: 8
    rightPadding: 8
    x: (parent ? (parent.width - width) / 2 : 0)
    y: parent ? parent.height + 4 : 0
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: root.text
        font: Theme.font(Theme.Caption)
        color: Theme.primary
        wrapMode: Text.Wrap
    }
    background: TonlarkSurfaceModifier {
        elevated: true
        cornerRadius: 5
    }
}
