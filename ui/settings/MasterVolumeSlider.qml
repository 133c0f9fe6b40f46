import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Settings

// The software master's line: "Master", its fader, the level, the mute button and, when the
// master cannot run, its status. Give it the model; it reads and writes the master itself.
ColumnLayout {
    id: line
    objectName: "masterVolumeSlider"

    property QtObject model: null

    readonly property MasterVolumeSliderState sliderState: masterState

    spacing: 4

    MasterVolumeSliderState {
        id: masterState
        objectName: "masterVolumeState"
        model: line.model
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Text {
            objectName: "masterLabel"
            text: qsTr("Master")
            font: Theme.font(Theme.Caption, Font.DemiBold)
            color: Theme.secondary
            Accessible.ignored: true
        }

        PercentVolumeSlider {
            id: fader
            objectName: "masterFader"
            Layout.fillWidth: true
            controlSize: ControlSize.Small
            value: masterState.volume
            label: qsTr("Software master volume")
            isLive: masterState.live
            isMuted: masterState.muted
            onMoved: masterState.setVolume(value)
        }

        Text {
            objectName: "masterPercent"
            Layout.preferredWidth: 34
            horizontalAlignment: Text.AlignRight
            text: masterState.percentText
            font: Theme.font(Theme.Caption, Font.Medium)
            color: masterState.muted ? Theme.tertiary : Theme.secondary
            Accessible.ignored: true
        }

        MuteToggleButton {
            objectName: "masterMute"
            compact: true
            muted: masterState.muted
            accessibilityLabel: masterState.muteLabel
            helpText: qsTr("Mute software master output")
            onClicked: masterState.toggleMute()
        }
    }

    Text {
        objectName: "masterStatus"
        visible: masterState.statusText !== ""
        Layout.fillWidth: true
        text: masterState.statusText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.font(Theme.Caption2)
        color: Theme.caution
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
