import QtQuick
import Tonlark.Kit

// A small section title with an optional count pill; `count` is a whole number or undefined (none).
// The pill shows for a count of 1 or more.
Row {
    id: root

    property string title
    property var count: undefined

    readonly property string pillText: KitRules.sectionEyebrowPill(count)

    spacing: 6

    Text {
        objectName: "title"
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        font: Theme.font(Theme.Caption, Font.DemiBold)
        color: Theme.secondary
    }

    Item {
        objectName: "pill"
        visible: root.pillText !== ""
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: countText.implicitWidth + 2 * 5
        implicitHeight: countText.implicitHeight + 2 * 1

        KitBox {
            anchors.fill: parent
            cornerRadius: -1
            color: Theme.alpha(Theme.primary, 0.06)
        }
        Text {
            id: countText
            objectName: "count"
            anchors.centerIn: parent
            text: root.pillText
            font: Theme.font(Theme.Caption2, Font.DemiBold)
            color: Theme.secondary
        }
    }
}
