import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Settings

// The general settings page: start-up, the panel's density, the global keyboard shortcuts, the
// automation actions, the update check, and privacy and support. It keeps no state: every value
// comes from the model when drawn and every change goes through it (the density through the
// flag the panel shares).
SettingsPage {
    id: page
    objectName: "generalSettingsView"

    property QtObject model: null

    title: qsTr("Settings")
    subtitle: qsTr("Startup behavior, panel density, global keyboard shortcuts, and diagnostics.")

    GeneralSettings {
        id: settings
        objectName: "generalSettings"
        model: page.model
    }

    SettingsCard {
        objectName: "generalCard"
        title: qsTr("General")
        icon: Symbol.name("gearshape")

        SettingSwitchRow {
            objectName: "launchRow"
            visible: settings.supportsLaunchAtLogin
            title: qsTr("Launch at login")
            caption: qsTr("Open Tonlark in the status area automatically when you sign in.")
            on: settings.launchAtLogin
            onSwitched: on => settings.setLaunchAtLogin(on)
        }
        Rectangle {
            objectName: "launchDivider"
            visible: settings.supportsLaunchAtLogin
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.alpha(Theme.primary, 0.1)
        }
        RowLayout {
            objectName: "densityRow"
            Layout.fillWidth: true
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: qsTr("Panel density")
                    font: Theme.font(Theme.Callout, Font.Medium)
                    color: Theme.primary
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Choose between full app cards or a compact single-line mixer.")
                    font: Theme.font(Theme.Caption)
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                }
            }
            SegmentedPicker {
                objectName: "densityPicker"
                Layout.preferredWidth: 170
                accessibleName: qsTr("Panel density")
                segments: [qsTr("Standard"), qsTr("Compact")]
                currentIndex: settings.compact ? 1 : 0
                onActivated: index => settings.compact = index === 1
            }
        }
    }

    SettingsCard {
        objectName: "shortcutsCard"
        title: qsTr("Keyboard shortcuts")
        subtitle: qsTr("Work while Tonlark is open · physical US key positions")
        icon: Symbol.name("command")

        ShortcutEditor {
            objectName: "shortcutEditor"
            Layout.fillWidth: true
            model: page.model
        }
    }

    AutomationActionsCard {
        objectName: "automationActionsCard"
        onOpenKeyboardSettings: settings.openKeyboardSettings()
    }

    SettingsCard {
        objectName: "updatesCard"
        title: qsTr("Updates")
        icon: Symbol.name("arrow.down.circle")

        UpdateCheckRow {
            objectName: "updateCheckRow"
            Layout.fillWidth: true
            model: page.model
        }
    }

    SettingsCard {
        objectName: "privacyCard"
        title: qsTr("Privacy & support")
        icon: Symbol.name("lock.shield")

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            SettingsButton {
                objectName: "privacyButton"
                text: qsTr("Sound settings")
                symbol: Symbol.name("lock.shield")
                onClicked: settings.openPrivacySettings()
            }
            SettingsButton {
                objectName: "diagnosticsButton"
                text: qsTr("Support diagnostics…")
                symbol: Symbol.name("stethoscope")
                onClicked: settings.showDiagnostics()
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "versionText"
                text: qsTr("Version %1").arg(settings.version)
                font: Theme.font(Theme.Caption)
                color: Theme.tertiary
            }
        }
    }
}
