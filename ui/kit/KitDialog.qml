pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// A modal dialog centred in its window, `preferredWidth` wide unless the window is narrower, sized
// to its content; it takes the focus when it opens (give the field to type in `focus: true`).
KitPopup {
    id: dialog

    property real preferredWidth: 300

    modal: true
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(preferredWidth, (T.Overlay.overlay ? T.Overlay.overlay.width : preferredWidth) - 2 * margins)
    padding: 18
    closePolicy: T.Popup.CloseOnEscape

    // How dark the window goes behind the dialog.
    property real dimming: Theme.dark ? 0.4 : 0.2

    T.Overlay.modal: Rectangle { color: Theme.alpha("black", dialog.dimming) }
    background: TonlarkSurfaceModifier { elevated: true; cornerRadius: 12 }
}
