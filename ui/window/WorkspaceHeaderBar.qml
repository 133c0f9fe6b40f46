import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell
import Tonlark.Window

// The bar above the mixer and the scenes: the output, the scene picker and its actions, the
// control that switches discovery on (or the quick mix) and the session actions, in one row
// when the width allows and in two rows otherwise.
Item {
    id: bar
    objectName: "workspaceHeaderBar"

    required property QtObject model
    required property MixerWorkspaceState state
    required property MixerPanel panel
    // True while the session menu's reset asks for confirmation.
    property alias confirmingReset: sessionActions.confirmingReset

    // The single row fits when the bar is at least as wide as its parts at their smallest.
    readonly property real singleRowWidth: 190 + 8 + scenePicker.implicitWidth + 8
                                           + sceneActions.implicitWidth + 8 + 6 + trailing.implicitWidth + 36
    readonly property bool singleRow: width >= singleRowWidth

    implicitWidth: grid.implicitWidth + 36
    implicitHeight: grid.implicitHeight + 20

    GridLayout {
        id: grid
        objectName: bar.singleRow ? "headerSingleRow" : "headerTwoRows"
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        columnSpacing: 8
        rowSpacing: 8

        OutputSelector {
            objectName: "headerOutputSelector"
            model: bar.model
            compact: true
            Layout.row: 0
            Layout.column: 0
            Layout.columnSpan: bar.singleRow ? 1 : 3
            Layout.fillWidth: true
            Layout.minimumWidth: bar.singleRow ? 190 : 140
            Layout.maximumWidth: bar.singleRow ? 290 : Infinity
            Layout.alignment: Qt.AlignVCenter
        }
        EmbeddedView {
            id: scenePicker
            objectName: "headerScenePicker"
            view: "ScenePicker"
            inputs: ({ workspace: bar.state.workspace })
            Layout.row: 0
            Layout.column: bar.singleRow ? 1 : 3
            Layout.alignment: Qt.AlignVCenter
        }
        SceneInlineActions {
            id: sceneActions
            objectName: "headerSceneActions"
            workspace: bar.state.workspace
            Layout.row: bar.singleRow ? 0 : 1
            Layout.column: bar.singleRow ? 2 : 0
            Layout.alignment: Qt.AlignVCenter
        }
        Item {
            Layout.row: bar.singleRow ? 0 : 1
            Layout.column: bar.singleRow ? 3 : 2
            Layout.fillWidth: true
            Layout.minimumWidth: bar.singleRow ? 6 : 0
        }
        RowLayout {
            id: trailing
            objectName: "headerTrailing"
            Layout.row: bar.singleRow ? 0 : 1
            Layout.column: bar.singleRow ? 4 : 1
            Layout.alignment: Qt.AlignVCenter
            spacing: bar.singleRow ? 8 : 6

            QuickMixControls {
                id: headerQuickMix
                objectName: "headerQuickMix"
                visible: bar.state.showsQuickMix && headerQuickMix.needed
                model: bar.model
            }
            StudioPrimaryButton {
                id: enableButton
                objectName: "enableDiscoveryButton"
                visible: !bar.state.showsQuickMix
                compact: true
                text: qsTr("Enable discovery")
                accessibleRole: Accessible.Button
                Accessible.name: text
                onClicked: bar.state.enableDiscovery()
                HoverToolTip {
                    target: enableButton
                    text: qsTr("Find apps playing audio. Saved controls stay available.")
                    shown: enableButton.hovered
                }
            }
            ControlSessionActions {
                id: sessionActions
                panel: bar.panel
                hideDisabledPause: true
                menuBelow: true
            }
        }
    }
}
