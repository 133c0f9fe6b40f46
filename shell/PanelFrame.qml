import QtQuick
import QtQuick.Layouts
import Tonlark.Kit

// The panel's frame: what the status item opens. It hosts the panel's two pages; their full
// content comes with the panel's own screens.
Item {
    id: frame
    objectName: "panelFrame"

    required property QtObject model
    required property QtObject navigation
    required property QtObject shell

    implicitWidth: 340
    implicitHeight: content.implicitHeight + 32

    StudioCanvasBackground { anchors.fill: parent }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            TonlarkLogoMark { size: 22 }
            Text {
                objectName: "panelTitle"
                Layout.fillWidth: true
                text: frame.navigation.showingSettings ? qsTr("Settings") : qsTr("Tonlark")
                font: Theme.font(Theme.Headline)
                color: Theme.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            StudioSecondaryButton {
                objectName: "pageButton"
                compact: true
                text: frame.navigation.showingSettings ? qsTr("Back") : qsTr("Settings")
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: frame.navigation.showingSettings = !frame.navigation.showingSettings
            }
        }

        StudioPrimaryButton {
            objectName: "openMixerButton"
            visible: !frame.navigation.showingSettings
            Layout.fillWidth: true
            text: qsTr("Open Mixer")
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: frame.shell.openMixer()
        }
        StudioSecondaryButton {
            objectName: "diagnosticsButton"
            visible: !frame.navigation.showingSettings
            Layout.fillWidth: true
            text: qsTr("Diagnostics")
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: frame.shell.showDiagnostics()
        }
        StudioSecondaryButton {
            objectName: "soundSettingsButton"
            visible: frame.navigation.showingSettings
            Layout.fillWidth: true
            text: qsTr("Audio privacy settings")
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: frame.shell.openSoundSettings()
        }
        StudioSecondaryButton {
            objectName: "quitButton"
            Layout.fillWidth: true
            text: qsTr("Quit Tonlark")
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: frame.shell.quitRestoringAudio()
        }
    }
}
