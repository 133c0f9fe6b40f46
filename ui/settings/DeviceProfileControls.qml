import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Settings

// The card "A mix for each output": per-device mixes on or off, the active device's mix saved
// on demand, and the scene applied when the system output switches to that device.
SettingsCard {
    id: card
    objectName: "deviceProfileControls"

    property QtObject model: null

    title: qsTr("A mix for each output")
    subtitle: qsTr("Keep separate app, group, EQ, dynamics, and master levels per device.")
    icon: "hifispeaker.2"

    ListeningCards {
        id: cards
        model: card.model
    }

    SettingSwitchRow {
        objectName: "deviceProfilesRow"
        title: qsTr("Remember mixes separately for each device")
        caption: qsTr("A device without a saved mix starts with your current mix.")
        on: cards.deviceProfiles
        onSwitched: value => cards.setDeviceProfiles(value)
    }

    CardDivider {
        objectName: "deviceDivider"
        visible: cards.hasActiveDevice
    }

    ColumnLayout {
        objectName: "activeDevice"
        visible: cards.hasActiveDevice
        Layout.fillWidth: true
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SymbolImage {
                objectName: "deviceSymbol"
                symbol: cards.activeDeviceSymbol
                pointSize: 13
                color: Theme.accent
            }
            Text {
                objectName: "deviceName"
                Layout.fillWidth: true
                text: cards.activeDeviceName
                textFormat: Text.PlainText
                font: Theme.font(Theme.Callout, Font.DemiBold)
                color: Theme.primary
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            StudioSecondaryButton {
                objectName: "saveDeviceMixButton"
                text: qsTr("Save this device’s mix")
                compact: true
                enabled: cards.deviceProfiles
                Accessible.name: text
                onClicked: cards.saveDeviceProfile()
            }
        }

        MenuPicker {
            id: scenePicker
            objectName: "deviceScenePicker"
            Layout.fillWidth: true
            title: qsTr("Scene on output switch")
            currentText: cards.deviceSceneText
            entries: cards.sceneChoices
            // The device is the one shown now: a switch of output redraws the picker first.
            onChosen: value => cards.chooseDeviceScene(cards.activeDeviceUID, value)
        }

        Text {
            Layout.fillWidth: true
            text: qsTr("Applied after the device’s saved mix. Does not enable control.")
            font: Theme.font(Theme.Caption)
            color: Theme.secondary
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
