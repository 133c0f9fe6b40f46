import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell
import Tonlark.Settings

// The automation page: automatic control and restoration, and speech ducking, each the editor
// of its own module given the model.
SettingsPage {
    id: page
    objectName: "automationView"

    property QtObject model: null

    title: qsTr("Automation")
    subtitle: qsTr("Automatically restore controlled apps and lower background audio when speech is detected.")

    RestorationControls {
        Layout.fillWidth: true
        model: page.model
    }
    EmbeddedView {
        objectName: "duckingEditor"
        Layout.fillWidth: true
        view: "DuckingEditor"
        inputs: ({ model: page.model })
    }
}
