import QtQuick
import Tonlark.Kit
import Tonlark.Shell

// The settings window's frame: the general settings page alone, 720 by 640.
Item {
    id: window
    objectName: "settingsWindowFrame"

    required property QtObject model
    required property QtObject navigation
    required property QtObject shell

    implicitWidth: 720
    implicitHeight: 640

    StudioCanvasBackground { anchors.fill: parent }

    EmbeddedView {
        objectName: "settingsContent"
        anchors.fill: parent
        view: "GeneralSettingsView"
        inputs: ({ model: window.model })
    }
}
