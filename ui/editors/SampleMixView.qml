import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Editors

// Try the mixer on a packaged sample: the spoken voice over a synthesised melody, each with its
// own fader. The view has its own player, always in the plain mix, and stops it when it goes.
// `startDiscovery` and `close` are for the host (the panel's introduction).
ColumnLayout {
    id: root
    objectName: "sampleMixView"

    signal startDiscovery()
    signal close()

    readonly property SampleMixPlayer player: samplePlayer
    readonly property bool busy: samplePlayer.playing || samplePlayer.loading

    spacing: 10

    SampleMixPlayer {
        id: samplePlayer
        objectName: "samplePlayer"
    }

    function togglePlayback() {
        if (busy)
            samplePlayer.stop()
        else
            samplePlayer.startPlain()
    }

    // It stops when the view leaves the screen, or its window hides (the panel closing).
    onVisibleChanged: if (!visible) samplePlayer.stop()
    Connections {
        target: root.Window.window
        ignoreUnknownSignals: true
        function onVisibleChanged() {
            if (root.Window.window && !root.Window.window.visible)
                samplePlayer.stop()
        }
    }
    Component.onDestruction: samplePlayer.stop()

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        SymbolButton {
            objectName: "playSampleButton"
            text: root.busy ? qsTr("Stop sample") : qsTr("Play sample")
            symbol: root.busy ? "stop.fill" : "play.fill"
            compact: true
            onClicked: root.togglePlayback()
        }
        KitButton {
            id: closeButton
            objectName: "closeSampleButton"
            implicitWidth: closeLabel.implicitWidth + 8
            implicitHeight: closeLabel.implicitHeight + 4
            accessibleName: closeLabel.text
            onActivated: root.close()
            Text {
                id: closeLabel
                anchors.centerIn: parent
                text: qsTr("Close")
                font: Theme.font(Theme.Caption, Font.Medium)
                color: closeButton.hovered ? Theme.primary : Theme.secondary
            }
        }
        Item { Layout.fillWidth: true }
        StudioPrimaryButton {
            objectName: "adjustRealAppButton"
            text: qsTr("Adjust a real app")
            compact: true
            accessibleRole: Accessible.Button
            Accessible.name: text
            onClicked: root.startDiscovery()
        }
    }

    Item {
        objectName: "levelCard"
        Layout.fillWidth: true
        implicitWidth: levels.implicitWidth + 20
        implicitHeight: levels.implicitHeight + 20
        TonlarkSurfaceModifier { anchors.fill: parent; elevated: false; cornerRadius: 9 }
        ColumnLayout {
            id: levels
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8
            SampleLevelRow {
                objectName: "voiceLevelRow"
                title: qsTr("Voice")
                symbol: "person.wave.2.fill"
                sliderLabel: qsTr("Sample voice volume")
                level: samplePlayer.voiceLevel
                live: samplePlayer.playing
                onMoved: v => samplePlayer.voiceLevel = v
            }
            SampleLevelRow {
                objectName: "musicLevelRow"
                title: qsTr("Music")
                symbol: "music.note"
                sliderLabel: qsTr("Sample music volume")
                level: samplePlayer.musicLevel
                live: samplePlayer.playing
                onMoved: v => samplePlayer.musicLevel = v
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Text {
            Layout.alignment: Qt.AlignTop
            text: qsTr("AI-generated sample voice \u00b7 offline preview")
            font: Theme.font(Theme.Caption2)
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // The status takes the rest of the row at its trailing end, wrapping when it is long.
        Text {
            objectName: "sampleStatus"
            visible: samplePlayer.status !== ""
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.preferredWidth: 0
            text: samplePlayer.status
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignRight
            font: Theme.font(Theme.Caption2)
            color: Theme.accent
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
