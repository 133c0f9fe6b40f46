import QtQuick
import QtQuick.Templates as T
import Tonlark.Kit

// The square speaker button that mutes and unmutes. It does not change `muted` itself: its press runs
// `clicked`, and the owner passes the new state back in. `accessibilityLabel` and `helpText` (the
// tooltip) are shown as given. `isHovered` follows the pointer unless set.
T.AbstractButton {
    id: root

    property bool muted: false
    property bool compact: false
    property string accessibilityLabel
    property string helpText
    property bool isHovered: hovered
    readonly property string accessibilityValue: muteStyle.accessibilityValue

    hoverEnabled: true
    implicitWidth: muteStyle.side
    implicitHeight: muteStyle.side
    padding: 0

    Accessible.role: Accessible.Button
    Accessible.name: root.accessibilityLabel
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

    KitToolTip {
        objectName: "toolTip"
        text: root.helpText
        visible: root.hovered && root.helpText !== ""
    }
}
