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

    EmbeddedView {
        objectName: "scenePickerPlace"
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
