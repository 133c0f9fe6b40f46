import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// A small information button; pressing it opens (and, pressed again, closes) a popover below it
// that shows `message`, wrapped in a 280-wide frame. A press outside closes the popover too.
KitButton {
    id: root

    property string message
    property alias accessibilityLabel: root.accessibleName
    property bool showing: false

    implicitWidth: 18
    implicitHeight: 18
    padding: 0

    focusRadius: 9

    contentItem: Item {
        SymbolImage {
            objectName: "infoSymbol"
            anchors.centerIn: parent
            symbol: Symbol.name("info.circle")
            pointSize: 10
            color: Theme.secondary
        }
    }
    background: Item {}

    onClicked: root.showing = !root.showing
    Component.onCompleted: {
        if (root.showing)
            popover.open()
    }
    onShowingChanged: {
        if (root.showing)
            popover.open()
        else
            popover.close()
    }

    KitPopup {
        id: popover
        objectName: "popover"
        x: (root.width - width) / 2
        y: root.height + 2
        width: 280
        padding: 14
        topPadding: 14 + frame.arrowHeight
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
        onClosed: root.showing = false

        background: KitPopoverBackground {
            id: frame
            arrowX: popover.arrowTarget(root, 18)
        }
        contentItem: Text {
            objectName: "message"
            text: root.message
            font: Theme.font(Theme.Callout)
            color: Theme.primary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
    }
}
