pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Qt.labs.platform as Platform
import Tonlark.Kit
import Tonlark.Shell

// An application's fader, percent read-out and mute button. A change is live while the
// application is under control (the model applies it at once and saves it) and only saved
// otherwise. They always show the setting in force. Right-clicking the mute button of a
// controlled application offers the timed mutes.
//
// Inputs (all optional): `model`, `app` ({id, name}), `resolvedSource`, `compact`.
RowLayout {
    id: controls
    objectName: "volumeControls"

    property QtObject model: null
    property var app: null
    property QtObject resolvedSource: null
    property bool compact: false

    readonly property AppRowState appState: volumeState

    spacing: compact ? 8 : 10

    AppRowState {
        id: volumeState
        model: controls.model
        appID: controls.app ? controls.app.id : ""
        appName: controls.app ? controls.app.name : ""
        resolvedSource: controls.resolvedSource
    }

    PercentVolumeSlider {
        id: fader
        objectName: "volumeFader"
        Layout.fillWidth: true
        Layout.minimumWidth: 60
        value: volumeState.volume
        isLive: volumeState.controlling
        isMuted: volumeState.muted
        label: volumeState.faderLabel
        inputLabel: volumeState.faderInputLabel
        controlSize: controls.compact ? ControlSize.Small : ControlSize.Regular
        onMoved: volumeState.setVolume(fader.value)
        onEditingChanged: editing => volumeState.setInteracting(editing)
    }

    Text {
        objectName: "volumePercent"
        Layout.preferredWidth: controls.compact ? 34 : 40
        horizontalAlignment: Text.AlignRight
        text: volumeState.percentText
        textFormat: Text.PlainText
        font: Theme.font(controls.compact ? Theme.Caption : Theme.Callout, Font.Medium)
        color: volumeState.muted ? Theme.tertiary : Theme.secondary
        Accessible.ignored: true
    }

    MuteToggleButton {
        id: muteButton
        objectName: "muteButton"
        muted: volumeState.muted
        compact: controls.compact
        accessibilityLabel: volumeState.muteLabel
        helpText: volumeState.muteHelp
        onClicked: volumeState.toggleMute()
        onSecondaryClicked: controls.openTimedMutes()
    }

    // The timed mutes, a menu of the desktop's own, made on first use.
    property Platform.Menu timedMuteMenu: null

    function openTimedMutes() {
        if (!volumeState.controlling)
            return
        if (!timedMuteMenu)
            timedMuteMenu = timedMuteComponent.createObject(controls)
        timedMuteMenu.open(muteButton)
    }

    Component {
        id: timedMuteComponent
        Platform.Menu {
            id: timedMenu
            objectName: "timedMuteMenu"
            Platform.MenuItem {
                objectName: "endTimedMuteItem"
                visible: volumeState.hasTimedMute
                text: qsTr("End timed mute")
                icon.source: Symbol.source(Symbol.name("speaker.wave.2"), Theme.secondary)
                onTriggered: volumeState.setTimedMute(-1)
            }
            Platform.MenuItem {
                objectName: "mute15Item"
                text: qsTr("Mute for 15 minutes")
                icon.source: Symbol.source(Symbol.name("timer"), Theme.secondary)
                onTriggered: volumeState.setTimedMute(900)
            }
            Platform.MenuItem {
                objectName: "mute60Item"
                text: qsTr("Mute for 1 hour")
                icon.source: Symbol.source(Symbol.name("clock"), Theme.secondary)
                onTriggered: volumeState.setTimedMute(3600)
            }
        }
    }
}
