import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// The diagnostics window's title and what its report holds.
RowLayout {
    spacing: 12

    Item {
        Layout.alignment: Qt.AlignTop
        implicitWidth: 34
        implicitHeight: 34
        Accessible.ignored: true
        KitBox {
            anchors.fill: parent
            cornerRadius: 9
            color: Theme.accent
        }
        SymbolImage {
            anchors.centerIn: parent
            symbol: Symbol.name("stethoscope")
            pointSize: 16
            color: "white"
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Text {
            objectName: "diagnosticsTitle"
            text: qsTr("Support diagnostics")
            font: Theme.font(Theme.Title2, Font.DemiBold)
            color: Theme.primary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: qsTr("Review this snapshot before sharing. It contains system versions and audio-state counts only—never app names, device names, paths, or audio.")
            font: Theme.font(Theme.Callout)
            color: Theme.secondary
            wrapMode: Text.Wrap
        }
    }
}
