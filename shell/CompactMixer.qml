pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit
import Tonlark.Shell

// The panel's dense list: the pinned applications, then every other source, one compact row
// each in one card, in an order that stays put while the list lives; one row open at a time.
//
// Input (optional): `model`.
Item {
    id: mixer
    objectName: "compactMixer"

    property QtObject model: null
    // The card's last measured height (54 before the first measurement).
    property real contentHeight: 54

    readonly property CompactMixerList apps: appList

    implicitWidth: 396
    implicitHeight: appList.listHeight(contentHeight)

    CompactMixerList {
        id: appList
        model: mixer.model
    }

    Flickable {
        id: flick
        objectName: "compactScroll"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: card.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: T.ScrollBar {
            id: scrollBar
            policy: T.ScrollBar.AsNeeded
            visible: flick.contentHeight > flick.height
            width: 6
            contentItem: KitBox {
                implicitWidth: 4
                cornerRadius: -1
                color: Theme.alpha(Theme.primary, scrollBar.active ? 0.3 : 0.18)
            }
        }

        Item {
            id: card
            width: flick.width
            implicitHeight: stack.implicitHeight
            onImplicitHeightChanged: mixer.contentHeight = Math.ceil(implicitHeight)
            Component.onCompleted: mixer.contentHeight = Math.ceil(implicitHeight)
            TonlarkSurfaceModifier { anchors.fill: parent; elevated: true; cornerRadius: 13 }

            Column {
                id: stack
                width: parent.width

                Text {
                    objectName: "compactEmptyText"
                    visible: appList.count === 0
                    width: parent.width
                    padding: 14
                    text: qsTr("Play audio in an app to find it here.")
                    textFormat: Text.PlainText
                    font: Theme.font(Theme.Callout)
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                }

                Repeater {
                    model: appList
                    delegate: Column {
                        id: entry
                        required property int index
                        required property string appID
                        required property string name
                        required property bool expanded
                        width: stack.width
                        Rectangle {
                            visible: entry.index > 0
                            x: 10
                            width: entry.width - 20
                            height: 1
                            color: Theme.alpha(Theme.primary, 0.08)
                        }
                        CompactAppRow {
                            x: 10
                            width: entry.width - 20
                            model: mixer.model
                            app: ({ id: entry.appID, name: entry.name })
                            expanded: entry.expanded
                            onToggle: appList.toggleExpanded(entry.appID)
                        }
                    }
                }
            }
        }
    }
}
