import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Settings

// The card "Software master volume": the master on or off with its fader while on, and the
// keyboard's media volume keys with the hint shown while the keys cannot be taken.
SettingsCard {
    id: card
    objectName: "masterVolumeControls"

    property QtObject model: null

    title: qsTr("Software master volume")
    subtitle: qsTr("Control audio on displays, HDMI, and devices without hardware volume.")
    icon: "speaker.wave.3"

    ListeningCards {
        id: cards
        model: card.model
    }

    SettingSwitchRow {
        objectName: "masterRow"
        title: qsTr("Enable software master volume")
        info: qsTr("Controls audio destined for the system output, including HDMI and DisplayPort. Apps routed elsewhere keep their own levels. Requires a single stereo output stream; unsupported formats restore normal audio.")
        infoLabel: qsTr("About software master volume")
        switchLabel: qsTr("Software master volume")
        on: cards.masterEnabled
        onSwitched: value => cards.setMasterEnabled(value)
    }

    Item {
        objectName: "masterSliderBox"
        visible: cards.masterEnabled
        Layout.fillWidth: true
        implicitHeight: masterSlider.implicitHeight + 20
        TonlarkSurfaceModifier {
            anchors.fill: parent
            elevated: false
            cornerRadius: 9
        }
        MasterVolumeSlider {
            id: masterSlider
            x: 10
            y: 10
            width: parent.width - 20
            model: card.model
        }
    }

    CardDivider {}

    SettingSwitchRow {
        objectName: "volumeKeysRow"
        title: qsTr("Use keyboard volume keys on unsupported devices")
        caption: qsTr("Maps the keyboard’s media volume keys when the current output lacks native volume.")
        switchLabel: qsTr("Use keyboard volume keys on devices without volume control")
        on: cards.volumeKeys
        onSwitched: value => cards.setVolumeKeys(value)
    }

    RowLayout {
        objectName: "volumeKeysHint"
        visible: cards.showsVolumeKeysHint
        Layout.fillWidth: true
        spacing: 8
        Text {
            Layout.fillWidth: true
            text: qsTr("Allow Tonlark to use the media keys in the desktop’s keyboard settings, then retry.")
            font: Theme.font(Theme.Caption)
            color: Theme.caution
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        StudioSecondaryButton {
            objectName: "retryVolumeKeysButton"
            text: qsTr("Retry")
            compact: true
            Accessible.name: text
            onClicked: cards.retryVolumeKeys()
        }
    }
}
