import QtQuick
import Tonlark.Kit

// The square speaker button that mutes and unmutes. It does not change `muted` itself: its press runs
// `clicked`, and the owner passes the new state back in. `accessibilityLabel` and `helpText` (the
// tooltip) are shown as given. `isHovered` follows the pointer unless set. A right-click emits
// `secondaryClicked`, never `clicked`.
KitButton {
    id: root

    property bool muted: false
    property bool compact: false
    property alias accessibilityLabel: root.accessibleName
    property bool isHovered: hovered
    readonly property string accessibilityValue: muteStyle.accessibilityValue

    implicitWidth: muteStyle.side
    implicitHeight: muteStyle.side
    padding: 0

    focusRadius: muteStyle.cornerRadius
    Accessible.description: root.accessibilityValue

    MuteToggleStyle {
        id: muteStyle
        muted: root.muted
        compact: root.compact
        hovered: root.isHovered
        appearance: Theme.appearance
    }

    background: KitBox {
        objectName: "square"
        color: muteStyle.fill
        borderColor: muteStyle.border
        borderWidth: muteStyle.borderWidth
        cornerRadius: muteStyle.cornerRadius
    }

    contentItem: Item {
        SymbolImage {
            objectName: "speaker"
            anchors.centerIn: parent
            symbol: muteStyle.symbol
            pointSize: muteStyle.symbolSize
            color: muteStyle.symbolColor
        }
    }
}
