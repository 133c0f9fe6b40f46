pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit
import Tonlark.Shell
import Tonlark.Window

// The mixer window's content: the sidebar of sections beside the detail column, the
// output-settings sheet, the requested section when the window comes on screen, and the review
// check after the user applies a saved scene.
Item {
    id: view
    objectName: "mixerWorkspaceView"

    property QtObject model: null
    property QtObject navigation: null
    property QtObject shell: null
    // A requested section tag ("groups", "ducking", "listening", "shortcut" or a section's name);
    // `hasSelection` false: none.
    property string selection: ""
    property bool hasSelection: false

    readonly property MixerWorkspaceState state: workspaceState

    implicitWidth: 1060
    implicitHeight: 700

    MixerWorkspaceState {
        id: workspaceState
        objectName: "mixerWorkspaceState"
        model: view.model
        selection: view.selection
        hasSelection: view.hasSelection
        windowActive: view.Window.active
    }
    MixerPanel {
        id: panelState
        objectName: "windowPanelState"
        model: view.model
        navigation: view.navigation
        actions: view.shell
    }

    Component.onCompleted: workspaceState.applyRequestedSection()
    onVisibleChanged: if (visible) workspaceState.applyRequestedSection()

    RowLayout {
        anchors.fill: parent
        spacing: 0

        WorkspaceSidebar {
            Layout.fillHeight: true
            Layout.preferredWidth: Math.max(156, Math.min(204, view.width * 0.17))
            state: workspaceState
        }
        Divider { vertical: true; Layout.fillHeight: true }
        WorkspaceDetail {
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: view.model
            state: workspaceState
            panel: panelState
        }
    }

    // The output settings, over the window while the model asks for them; closing them by any
    // means tells the model.
    T.Popup {
        id: sheet
        objectName: "outputSettingsSheet"
        parent: T.Overlay.overlay
        modal: true
        focus: true
        visible: workspaceState.showsOutputSettings
        anchors.centerIn: parent
        width: Math.min(550, view.width - 40)
        height: Math.min(520, view.height - 40)
        padding: 0
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
        onClosed: workspaceState.showsOutputSettings = false
        T.Overlay.modal: Rectangle { color: Theme.alpha("black", 0.22) }
        background: TonlarkSurfaceModifier { elevated: true; cornerRadius: 13 }
        contentItem: Item {
            KitLoader {
                anchors.fill: parent
                active: sheet.visible
                sourceComponent: EmbeddedView {
                    objectName: "outputSettingsContent"
                    view: "OutputSettingsSheet"
                    // The sheet picks its first tab from the model when it is made.
                    inputs: ({ model: workspaceState.model })
                }
            }
        }
    }
}
