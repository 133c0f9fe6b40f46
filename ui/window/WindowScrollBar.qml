import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// The thin scroll bar of the window's scrolling columns, shown while there is more to scroll.
T.ScrollBar {
    id: bar
    policy: T.ScrollBar.AsNeeded
    implicitWidth: 8
    padding: 1
    visible: size < 1
    contentItem: KitBox {
        implicitWidth: 6
        cornerRadius: -1
        color: Theme.alpha(Theme.primary, bar.pressed ? 0.35 : 0.2)
    }
}
