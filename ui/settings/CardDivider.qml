import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// The hairline between the rows of a card.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: Theme.alpha(Theme.primary, 0.1)
    Accessible.ignored: true
}
