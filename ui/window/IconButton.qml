import QtQuick
import Tonlark.Kit

// A small square button showing one symbol; `accessibleName` names it, `helpText` is its tooltip.
KitButton {
    id: button

    property string symbol
    property real pointSize: 12
    property color symbolColor: Theme.secondary

    implicitWidth: 24
    implicitHeight: 24

    KitBox {
        anchors.fill: parent
        cornerRadius: 6
        color: Theme.alpha(Theme.primary, button.hovered ? 0.08 : 0)
    }
    SymbolImage {
        anchors.centerIn: parent
        symbol: button.symbol
        pointSize: button.pointSize
        color: button.symbolColor
    }
}
