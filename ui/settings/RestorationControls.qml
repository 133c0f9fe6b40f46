import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Settings

// The card "Automatic control & restoration": whether remembered applications are taken under
// control again when they play, whether new ones are taken without a click, and the way to the
// mixer where the applications are chosen.
SettingsCard {
    id: card
    objectName: "restorationControls"

    property QtObject model: null

    title: qsTr("Automatic control & restoration")
    subtitle: qsTr("Reconnect remembered apps automatically when they play audio.")
    icon: "arrow.triangle.2.circlepath"

    ListeningCards {
        id: cards
        model: card.model
    }

    SettingSwitchRow {
        objectName: "autoRestoreRow"
        title: qsTr("Automatically restore enabled apps")
        info: qsTr("Apps are remembered when you enable control. After launch, control resumes when they play audio. You can exclude any app in Mixer. Restore normal audio clears remembered controls.")
        infoLabel: qsTr("About automatic restoration")
        caption: qsTr("Starts discovery at launch and reconnects remembered apps automatically.")
        on: cards.autoRestore
        onSwitched: value => cards.setAutoRestore(value)
    }

    CardDivider {}

    SettingSwitchRow {
        objectName: "autoControlRow"
        title: qsTr("Automatically control new apps")
        titleDimmed: !cards.autoRestore
        info: qsTr("With restoration on, Tonlark takes control of eligible apps when they start playing and remembers them. Explicitly released apps and temporary processes are skipped.")
        infoLabel: qsTr("About automatic new-app control")
        caption: qsTr("Pick up newly playing eligible apps without clicking Control each time.")
        on: cards.autoControlNewApps
        switchEnabled: cards.autoRestore
        onSwitched: value => cards.setAutoControlNewApps(value)
    }

    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        StudioSecondaryButton {
            objectName: "chooseAppsButton"
            text: qsTr("Choose apps in Mixer…")
            compact: true
            Accessible.name: text
            onClicked: cards.chooseAppsInMixer()
        }
    }
}
