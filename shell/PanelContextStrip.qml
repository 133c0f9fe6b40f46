import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell

// The panel's scene strip: the scene picker (from the editors), the scene's inline actions and,
// at the trailing edge, the quick-mix controls.
RowLayout {
    id: strip
    objectName: "panelContextStrip"

    required property QtObject model
    // The model's workspace, which the scene controls act on.
    property QtObject workspace: null

    spacing: 6

    // The picker gives way first: the scene name is cut short to the room the strip leaves.
    EmbeddedView {
        objectName: "scenePickerPlace"
        Layout.fillWidth: true
        Layout.minimumWidth: Math.min(implicitWidth, 64)
        Layout.maximumWidth: implicitWidth
        view: "ScenePicker"
        inputs: ({ workspace: strip.workspace })
    }
    SceneInlineActions {
        workspace: strip.workspace
    }
    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 4
    }
    QuickMixControls {
        model: strip.model
    }
}
