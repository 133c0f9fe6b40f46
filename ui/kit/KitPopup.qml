import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// The base of every popover: sized to its content, kept `margins` inside its window, given the
// keyboard focus when it opens, and closed when its host (the item it opens from, or that item's
// window) hides. Escape or a press outside closes it. Set `initialFocus` to the field to type in.
T.Popup {
    id: popup

    // The window of the item the popup belongs to: a popup closes with it.
    readonly property var hostWindow: parent ? parent.Window.window : null
    // The item that takes the keyboard focus each time the popup opens (else the popup itself).
    property Item initialFocus: null

    // Where the middle of `item` lies across the popup once it is open and kept inside its
    // window, for an arrow that points at the item it opened from.
    function arrowTarget(item, edge) {
        if (!opened || !background)
            return width / 2
        return Math.max(edge, Math.min(width - edge, item.mapToItem(background, item.width / 2, 0).x))
    }

    margins: 8
    padding: 12
    focus: true
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    background: TonlarkSurfaceModifier { elevated: true; cornerRadius: 10 }

    onAboutToShow: if (initialFocus) initialFocus.focus = true
    // A host may settle on the field only as the popup opens (its binding updated after the
    // open): the field it settles on takes the focus then.
    onInitialFocusChanged: if (visible && initialFocus) initialFocus.forceActiveFocus(Qt.PopupFocusReason)

    Connections {
        target: popup.hostWindow
        ignoreUnknownSignals: true
        function onVisibleChanged() {
            if (popup.hostWindow && !popup.hostWindow.visible)
                popup.close()
        }
    }
}
