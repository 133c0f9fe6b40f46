import QtQuick
import Tonlark.Shell

// The panel's frame: what the status item opens. It hosts the panel's view, whose size it takes
// up to `maximumHeight` (the screen's); below that the view's lists scroll.
Item {
    id: frame
    objectName: "panelFrame"

    required property QtObject model
    required property QtObject navigation
    required property QtObject shell

    property real maximumHeight: Infinity

    implicitWidth: panelView.implicitWidth
    implicitHeight: Math.min(panelView.implicitHeight, maximumHeight)

    MixerPanelView {
        id: panelView
        anchors.fill: parent
        model: frame.model
        navigation: frame.navigation
        shell: frame.shell
    }
}
