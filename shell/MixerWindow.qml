import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// The mixer window's frame; the mixer's own screens fill it as they land. Control+0 opens its
// Mixer section and Control+comma its Settings section.
Item {
    id: window
    objectName: "mixerWindowFrame"

    required property QtObject model
    required property QtObject navigation
    required property QtObject shell

    StudioCanvasBackground { anchors.fill: parent }

    Shortcut {
        objectName: "openMixerShortcut"
        sequence: "Ctrl+0"
        context: Qt.WindowShortcut
        onActivated: window.shell.openMixerSection(0)
    }
    Shortcut {
        objectName: "settingsShortcut"
        sequence: "Ctrl+,"
        context: Qt.WindowShortcut
        onActivated: window.shell.openMixerSection(4)
    }

    Text {
        objectName: "sectionTitle"
        anchors.centerIn: parent
        text: window.shell.mixerSectionTitle
        font: Theme.font(Theme.LargeTitle)
        color: Theme.primary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
