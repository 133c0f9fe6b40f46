import QtQuick
import Tonlark.Shell

// The panel's frame: what the status item opens. It hosts the panel's view, whose size it takes.
Item {
    id: frame
    objectName: "panelFrame"

    required property QtObject model
    required property QtObject navigation
    required property QtObject shell

    implicitWidth: panelView.implicitWidth
    implicitHeight: panelView.implicitHeight

    MixerPanelView {
        id: panelView
        anchors.fill: parent
        model: frame.model
        navigation: frame.navigation
        shell: frame.shell
    }
}
