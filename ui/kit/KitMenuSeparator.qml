import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// A hairline between groups of entries in a KitMenu.
T.MenuSeparator {
    implicitWidth: 40
    implicitHeight: 9
    padding: 0
    contentItem: Item {
        Rectangle {
            objectName: "hairline"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: Theme.alpha(Theme.primary, 0.1)
        }
    }
    Accessible.role: Accessible.Separator
}
