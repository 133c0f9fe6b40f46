pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Window

// A list of application rows with a divider between neighbours; `elevated` puts it on a raised
// card of its own.
Item {
    id: list

    required property QtObject model
    required property QtObject apps
    property string selectedAppId: ""
    property bool elevated: false

    implicitHeight: column.implicitHeight

    TonlarkSurfaceModifier {
        visible: list.elevated
        anchors.fill: parent
        elevated: true
        cornerRadius: 13
    }

    ColumnLayout {
        id: column
        width: list.width
        spacing: 0
        Repeater {
            model: list.apps
            delegate: ColumnLayout {
                id: entry
                required property int index
                required property string key
                required property string name
                Layout.fillWidth: true
                spacing: 0
                Divider {
                    visible: entry.index > 0
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                }
                WorkspaceAppRow {
                    Layout.fillWidth: true
                    model: list.model
                    appId: entry.key
                    appName: entry.name
                    selected: list.selectedAppId === entry.key
                }
            }
        }
    }
}
