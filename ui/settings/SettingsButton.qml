import QtQuick
import Tonlark.Kit

// The plain push button of the settings screens: an optional symbol and a title on a quiet
// bordered fill; `small` is the small control size and `destructive` draws the title in red.
KitButton {
    id: control

    property string symbol
    property bool small: false
    property bool destructive: false

    leftPadding: small ? 8 : 10
    rightPadding: small ? 8 : 10
    topPadding: small ? 3 : 4
    bottomPadding: small ? 3 : 4
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font: Theme.font(small ? Theme.Caption : Theme.Callout)


    contentItem: Row {
        spacing: 5
        opacity: control.enabled ? 1 : 0.45
        SymbolImage {
            objectName: "buttonSymbol"
            visible: control.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            symbol: control.symbol
            pointSize: control.small ? 10 : 12
            color: label.color
        }
        Text {
            id: label
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.destructive ? Theme.danger : Theme.primary
        }
    }
    background: KitBox {
        cornerRadius: 6
        color: Theme.alpha(Theme.primary, control.down ? 0.16 : control.hovered && control.enabled ? 0.11 : 0.07)
        borderColor: Theme.alpha(Theme.primary, Theme.increasedContrast ? 0.45 : 0.12)
        borderWidth: 1
    }
}
