import QtQuick
import Tonlark.Kit
import Tonlark.Shell

// An application's icon with the control dot over its bottom-trailing corner.
Item {
    id: group

    required property AppRowState appState
    property real side: 24
    property real radius: 5.5
    property real dotSide: 7.5
    property bool dotShown: false
    property color dotColor: Theme.accentBright
    property real dotBorderWidth: 1.25
    property real dotOffset: 0

    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    Item {
        objectName: "appIcon"
        anchors.fill: parent
        clip: true
        Image {
            objectName: "appIconImage"
            visible: group.appState.iconSymbol === ""
            anchors.fill: parent
            source: group.appState.iconSymbol === "" ? group.appState.iconImage : ""
            sourceSize.width: group.side * 2
            sourceSize.height: group.side * 2
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
        // The generic application symbol, lightly filled.
        KitBox {
            visible: group.appState.iconSymbol !== ""
            anchors.fill: parent
            anchors.margins: group.side * 0.15
            cornerRadius: group.radius * 0.8
            color: Theme.alpha(Theme.secondary, 0.16)
        }
        SymbolImage {
            visible: group.appState.iconSymbol !== ""
            anchors.centerIn: parent
            symbol: group.appState.iconSymbol
            pointSize: group.side / 1.4
            color: Theme.secondary
        }
    }

    KitBox {
        objectName: "controlDot"
        visible: group.dotShown
        x: group.side - group.dotSide + group.dotOffset
        y: group.side - group.dotSide + group.dotOffset
        width: group.dotSide
        height: group.dotSide
        cornerRadius: -1
        color: group.dotColor
        borderColor: Theme.dark ? "#1e1e1e" : "#ffffff"
        borderWidth: group.dotBorderWidth
    }
}
