import QtQuick
import Tonlark.Kit

// The kit's secondary button with a leading symbol.
StudioSecondaryButton {
    id: control

    property string symbol

    accessibleRole: Accessible.Button
    Accessible.name: text

    contentItem: Row {
        spacing: 5
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            symbol: control.symbol
            pointSize: 10
            color: control.labelColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.labelColor
        }
    }
}
