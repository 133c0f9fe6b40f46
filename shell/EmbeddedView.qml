import QtQuick
import Tonlark.Shell

// Shows the view that a screen module provides under `view` (see EmbeddedViews), made with
// `inputs` as its initial property values; empty while no module provides it. The view is made
// again when `inputs` changes, so pass objects that stay (the model, the workspace, an id).
Loader {
    id: host

    required property string view
    property var inputs: ({})

    // Reads the table's revision so that the binding follows later provisions.
    readonly property url viewUrl: EmbeddedViews.revision >= 0 ? EmbeddedViews.url(host.view) : ""
    readonly property bool provided: String(viewUrl) !== ""

    function reload() {
        if (!provided) {
            source = "";
            return;
        }
        setSource(viewUrl, inputs);
    }

    onViewUrlChanged: if (completed) reload()
    onInputsChanged: if (completed) reload()
    property bool completed: false
    Component.onCompleted: {
        completed = true;
        reload();
    }
}
