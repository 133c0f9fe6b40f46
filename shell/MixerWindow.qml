import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell

// The mixer window's frame around the mixer's content (provided by the window module as
// "MixerWorkspaceView"). Control+0 opens its Mixer section and Control+comma its Settings section.
Item {
    id: window
    objectName: "mixerWindowFrame"

    required property QtObject model
    required property QtObject navigation
    required property ShellActions shell

    StudioCanvasBackground { anchors.fill: parent }

    EmbeddedView {
        id: content
        objectName: "mixerWindowContent"
        anchors.fill: parent
        view: "MixerWorkspaceView"
        inputs: ({ model: window.model, navigation: window.navigation, shell: window.shell })
    }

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

    // Until the window module provides the content: the current section's title.
    Text {
        objectName: "sectionTitle"
        visible: !content.provided
        anchors.centerIn: parent
        text: window.shell.mixerSectionTitle
        font: Theme.font(Theme.LargeTitle)
        color: Theme.primary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
