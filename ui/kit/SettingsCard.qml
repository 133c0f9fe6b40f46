import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// A titled card on the raised surface holding any content. The header (an optional icon badge, the
// title and subtitle, and an optional trailing item at the far end) shows when there is a `title` or a
// `trailing` item. Children of the card stack below the header, 12 apart; give them
// Layout.fillWidth to take the card's width. In a layout the card fills the width it is offered;
// elsewhere give it a width (its implicit width is its content's).
Item {
    id: root

    property string title
    property string subtitle
    property string icon
    property Item trailing: null
    default property alias content: column.data

    readonly property bool showsHeader: KitRules.settingsCardShowsHeader(title !== "", trailing !== null)

    // In a layout the card takes the full width it is offered.
    Layout.fillWidth: true
    implicitWidth: column.implicitWidth + 2 * 14
    implicitHeight: column.implicitHeight + 2 * 14

    onTrailingChanged: placeTrailing()
    Component.onCompleted: placeTrailing()

    function placeTrailing() {
        if (placed.item && placed.item !== root.trailing)
            placed.item.parent = null
        if (root.trailing)
            root.trailing.parent = trailingSlot
        placed.item = root.trailing
    }

    QtObject {
        id: placed
        property Item item: null
    }

    TonlarkSurfaceModifier {
        objectName: "surface"
        anchors.fill: parent
        elevated: true
        cornerRadius: 13
    }

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: root.width - 2 * 14
        spacing: 12

        RowLayout {
            objectName: "header"
            visible: root.showsHeader
            Layout.fillWidth: true
            spacing: 10

            Item {
                objectName: "iconBadge"
                visible: root.icon !== ""
                implicitWidth: 24
                implicitHeight: 24
                Layout.alignment: Qt.AlignVCenter
                Accessible.ignored: true

                KitBox {
                    anchors.fill: parent
                    cornerRadius: 6
                    color: Theme.alpha(Theme.accent, 0.12)
                }
                SymbolImage {
                    objectName: "iconSymbol"
                    anchors.centerIn: parent
                    symbol: root.icon
                    pointSize: 13
                    color: Theme.accent
                }
            }

            ColumnLayout {
                objectName: "titles"
                spacing: 2
                Layout.alignment: Qt.AlignVCenter

                Text {
                    objectName: "title"
                    visible: root.title !== ""
                    text: root.title
                    font: Theme.font(Theme.Headline)
                    color: Theme.primary
                }
                Text {
                    objectName: "subtitle"
                    visible: root.subtitle !== ""
                    text: root.subtitle
                    font: Theme.font(Theme.Caption)
                    color: Theme.secondary
                }
            }

            Item {
                objectName: "spacer"
                Layout.fillWidth: true
                Layout.minimumWidth: 8
            }

            Item {
                id: trailingSlot
                objectName: "trailing"
                visible: root.trailing !== null
                implicitWidth: root.trailing ? root.trailing.implicitWidth : 0
                implicitHeight: root.trailing ? root.trailing.implicitHeight : 0
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }
}
