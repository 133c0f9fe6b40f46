import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// A line between groups of entries in a WindowMenu.
T.MenuSeparator {
    implicitWidth: 228
    implicitHeight: 9
    contentItem: Rectangle {
        implicitHeight: 1
        color: Theme.alpha(Theme.primary, 0.1)
    }
}
