import QtQuick
import QtQuick.Window
import Tonlark.Kit
import Tonlark.Shell

// The diagnostics window's frame: the diagnostics screen with the report of the moment the window
// was shown (each show sets `report`, which builds the screen anew), a refresh that makes a new
// report from the model, and Done, which closes the window.
Item {
    id: window
    objectName: "diagnosticsWindowFrame"

    required property QtObject model
    required property QtObject navigation
    required property QtObject shell
    property string report: ""

    // Every show builds the screen anew, even when the report reads as it did.
    readonly property bool showing: window.Window.visibility !== Window.Hidden
    onShowingChanged: if (showing && content.completed) content.reload()

    StudioCanvasBackground { anchors.fill: parent }

    EmbeddedView {
        id: content
        objectName: "diagnosticsContent"
        anchors.fill: parent
        view: "DiagnosticsView"
        inputs: ({
            report: window.report,
            refresh: function() { return window.shell ? window.shell.supportReport() : ""; },
            close: function() { window.Window.window.close(); }
        })
    }
}
