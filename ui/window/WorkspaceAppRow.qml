import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell
import Tonlark.Window

// One application in the live mixer and in a group section: the application row on a hover
// row that shows the selection (the application open in the inspector) with an accent bar.
Item {
    id: root
    objectName: "appRow:" + appId

    required property QtObject model
    required property string appId
    required property string appName
    property bool selected: false

    signal showDetails()

    implicitWidth: hover.implicitWidth + 8
    implicitHeight: hover.implicitHeight + 8

    HoverRow {
        id: hover
        anchors.fill: parent
        anchors.margins: 4
        cornerRadius: 9
        isSelected: root.selected
        showsAccentBar: true
        leftPadding: 12
        rightPadding: 12
        topPadding: 8
        bottomPadding: 8

        contentItem: RowLayout {
            spacing: 10
            SymbolImage {
                symbol: "app"
                pointSize: 16
                color: Theme.secondary
                Accessible.ignored: true
            }
            Text {
                objectName: "appRowName"
                Layout.fillWidth: true
                text: root.appName
                textFormat: Text.PlainText
                font: Theme.font(Theme.Body, Font.Medium)
                color: Theme.primary
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            StudioSecondaryButton {
                objectName: "appDetailsButton"
                compact: true
                text: qsTr("App details…")
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("App details for %1").arg(root.appName)
                Accessible.onPressAction: clicked()
                onClicked: root.showDetails()
            }
        }
    }
}
