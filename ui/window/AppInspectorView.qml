pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit
import Tonlark.Window

// The inspector of one application: a header with the close button over a scrolling column of
// its identity, its live-control state with the action that fits it, and, for an application
// with a stable identity, the equaliser, routing and dynamics cards.
Item {
    id: pane
    objectName: "appInspector"

    property QtObject model: null
    property string appId: ""
    property string appName: ""

    signal close()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            Text {
                Layout.fillWidth: true
                text: qsTr("App details")
                font: Theme.font(Theme.Headline)
                color: Theme.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            IconButton {
                objectName: "closeInspectorButton"
                implicitWidth: 22
                implicitHeight: 22
                symbol: "xmark"
                pointSize: 10
                accessibleName: qsTr("Close app details")
                helpText: qsTr("Close inspector")
                onActivated: pane.close()
            }
        }
        Divider { Layout.fillWidth: true }

        Flickable {
            id: scroller
            objectName: "inspectorScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: loader.implicitHeight + 28
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: WindowScrollBar {}

            // Made afresh for every application, so nothing of another one's cards stays open.
            KitLoader {
                id: loader
                x: 14
                y: 14
                width: scroller.width - 28
                sourceComponent: pane.appId === "" ? null : mixControl
                property string shownId: pane.appId
                onShownIdChanged: {
                    sourceComponent = null
                    sourceComponent = Qt.binding(function() { return pane.appId === "" ? null : mixControl })
                }
            }
        }
    }

    Component {
        id: mixControl
        AppMixControl {
            model: pane.model
            appId: pane.appId
            appName: pane.appName
            showsSecondaryCards: true
        }
    }
}
