import QtQuick
import Qt.labs.platform as Platform
import Tonlark.Kit
import Tonlark.Shell

// The per-application actions of a row, as a menu of the desktop's own. Each item acts on the
// application's current row when chosen.
Platform.Menu {
    id: menu
    objectName: "appActionsMenu"

    required property AppRowState appState

    Platform.MenuItem {
        objectName: "detailsItem"
        text: qsTr("App details…")
        icon.source: Symbol.source(Symbol.name("slider.horizontal.3"), Theme.secondary)
        onTriggered: menu.appState.openDetails()
    }
    Platform.MenuItem {
        objectName: "enableItem"
        visible: menu.appState.showsEnableItem
        enabled: menu.appState.enableItemEnabled
        text: qsTr("Enable control")
        icon.source: Symbol.source(Symbol.name("waveform.badge.plus"), Theme.secondary)
        onTriggered: menu.appState.enableControl()
    }
    Platform.MenuItem {
        objectName: "soloItem"
        visible: menu.appState.controlling
        text: menu.appState.soloItemText
        icon.source: Symbol.source(Symbol.name("headphones"), Theme.secondary)
        onTriggered: menu.appState.toggleSolo()
    }
    Platform.MenuSeparator { visible: menu.appState.controlling }
    Platform.MenuItem {
        objectName: "endTimedMuteItem"
        visible: menu.appState.controlling && menu.appState.hasTimedMute
        text: qsTr("End timed mute")
        icon.source: Symbol.source(Symbol.name("speaker.wave.2"), Theme.secondary)
        onTriggered: menu.appState.setTimedMute(-1)
    }
    Platform.MenuItem {
        objectName: "mute15Item"
        visible: menu.appState.controlling
        text: qsTr("Mute for 15 minutes")
        icon.source: Symbol.source(Symbol.name("timer"), Theme.secondary)
        onTriggered: menu.appState.setTimedMute(900)
    }
    Platform.MenuItem {
        objectName: "mute60Item"
        visible: menu.appState.controlling
        text: qsTr("Mute for 1 hour")
        icon.source: Symbol.source(Symbol.name("clock"), Theme.secondary)
        onTriggered: menu.appState.setTimedMute(3600)
    }
    Platform.MenuSeparator { visible: menu.appState.controlling }
    Platform.MenuItem {
        objectName: "releaseItem"
        visible: menu.appState.controlling
        text: qsTr("Release control")
        icon.source: Symbol.source(Symbol.name("eject"), Theme.danger)
        onTriggered: menu.appState.releaseControl()
    }
    Platform.MenuSeparator { visible: menu.appState.showsPinItem }
    Platform.MenuItem {
        objectName: "pinItem"
        visible: menu.appState.showsPinItem
        text: menu.appState.pinned ? qsTr("Unpin from panel") : qsTr("Pin in panel")
        icon.source: Symbol.source(menu.appState.pinned ? Symbol.name("pin.slash") : Symbol.name("pin"), Theme.secondary)
        onTriggered: menu.appState.togglePin()
    }
}
