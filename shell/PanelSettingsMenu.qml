pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell

// The panel's second page: shortcuts into the mixer window, the panel's density, the panel
// shortcut's retry when its registration failed, privacy and support, the version and Quit.
ColumnLayout {
    id: settings
    objectName: "panelSettingsMenu"

    required property MixerPanel panel

    spacing: 6

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.alpha(Theme.primary, 0.1)
    }

    Item {
        Layout.fillWidth: true
        implicitHeight: 26
        Text {
            objectName: "settingsTitle"
            anchors.centerIn: parent
            text: qsTr("Panel options")
            font: Theme.font(Theme.Headline)
            color: Theme.primary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        KitButton {
            id: backButton
            objectName: "backButton"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: backRow.implicitWidth
            implicitHeight: backRow.implicitHeight
            accessibleName: qsTr("Back")
            onActivated: settings.panel.back()
            Row {
                id: backRow
                spacing: 3
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "chevron.left"
                    pointSize: backLabel.font.pointSize
                    color: backLabel.color
                }
                Text {
                    id: backLabel
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Back")
                    font: Theme.font(Theme.Callout, Font.Medium)
                    color: backButton.hovered ? Theme.primary : Theme.accent
                }
            }
        }
    }

    Divider {}

    ColumnLayout {
        objectName: "mixerGroup"
        Layout.fillWidth: true
        spacing: 2
        PanelMenuItem {
            objectName: "openMixerRow"
            title: qsTr("Open Mixer…"); symbol: "macwindow"; shortcut: "Ctrl+0"
            onActivated: settings.panel.openMixer()
        }
        PanelMenuItem {
            objectName: "mixerSettingsRow"
            title: qsTr("Settings…"); symbol: "gearshape"; shortcut: "Ctrl+,"
            onActivated: settings.panel.openMixerSettings()
        }
        PanelMenuItem {
            objectName: "historyRow"
            title: qsTr("Recent audio history…"); symbol: "clock.arrow.circlepath"
            onActivated: settings.panel.openHistory()
        }
    }

    RowLayout {
        objectName: "densityRow"
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        SymbolImage {
            symbol: "rectangle.compress.vertical"
            pointSize: Theme.font(Theme.Callout).pointSize
            color: Theme.primary
        }
        Text {
            text: qsTr("Panel density")
            font: Theme.font(Theme.Callout)
            color: Theme.primary
        }
        Item { Layout.fillWidth: true }
        Row {
            objectName: "densityPicker"
            Accessible.role: Accessible.PageTabList
            Accessible.name: qsTr("Panel density")
            width: 152
            spacing: 0
            Repeater {
                model: [false, true]
                StudioSecondaryButton {
                    required property bool modelData
                    objectName: modelData ? "compactDensity" : "standardDensity"
                    width: 76
                    compact: true
                    checkable: true
                    checked: settings.panel.compact === modelData
                    tintColor: checked ? Theme.accent : null
                    text: modelData ? qsTr("Compact") : qsTr("Standard")
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: text
                    Accessible.checked: checked
                    onClicked: settings.panel.compact = modelData
                }
            }
        }
    }

    ColumnLayout {
        objectName: "shortcutWarning"
        visible: settings.panel.shortcutFailure !== ""
        Layout.fillWidth: true
        spacing: 4
        Row {
            id: warningLabel
            objectName: "shortcutWarningLabel"
            Layout.leftMargin: 8
            spacing: 4
            Accessible.role: Accessible.StaticText
            Accessible.name: warningText.text
            Accessible.description: settings.panel.shortcutFailure
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "exclamationmark.triangle"
                pointSize: Theme.font(Theme.Caption).pointSize
                color: Theme.caution
            }
            Text {
                id: warningText
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Panel shortcut unavailable")
                font: Theme.font(Theme.Caption)
                color: Theme.caution
            }
            HoverHandler { id: warningHover }
            HoverToolTip {
                objectName: "shortcutFailureTip"
                target: warningHover.parent
                text: settings.panel.shortcutFailure
                shown: warningHover.hovered
            }
        }
        PanelMenuItem {
            objectName: "retryShortcutRow"
            title: qsTr("Retry panel shortcut"); symbol: "arrow.clockwise"
            onActivated: settings.panel.retryPanelShortcut()
        }
    }

    Divider {}

    ColumnLayout {
        objectName: "supportGroup"
        Layout.fillWidth: true
        spacing: 2
        PanelMenuItem {
            objectName: "privacySettingsRow"
            title: qsTr("Sound settings"); symbol: "lock.shield"
            onActivated: settings.panel.openPrivacySettings()
        }
        PanelMenuItem {
            objectName: "diagnosticsButton"
            title: qsTr("Support diagnostics…"); symbol: "stethoscope"
            onActivated: settings.panel.showDiagnostics()
        }
        PanelMenuItem {
            objectName: "supportRow"
            title: qsTr("Help & support…"); symbol: "questionmark.circle"
            onActivated: settings.panel.openWebPage(MixerPanel.SupportPage)
        }
        PanelMenuItem {
            objectName: "privacyPolicyRow"
            title: qsTr("Privacy policy…"); symbol: "hand.raised"
            onActivated: settings.panel.openWebPage(MixerPanel.PrivacyPolicyPage)
        }
        PanelMenuItem {
            objectName: "makerRow"
            title: qsTr("Brantel website…"); symbol: "globe"
            onActivated: settings.panel.openWebPage(MixerPanel.MakerPage)
        }
    }

    Divider {}

    RowLayout {
        objectName: "settingsFooter"
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        Layout.topMargin: 2
        Text {
            objectName: "versionText"
            text: settings.panel.versionText
            textFormat: Text.PlainText
            font: Theme.font(Theme.Caption)
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item { Layout.fillWidth: true }
        KitButton {
            id: quitButton
            objectName: "quitButton"
            implicitWidth: quitLabel.implicitWidth
            implicitHeight: quitLabel.implicitHeight
            accessibleName: qsTr("Quit Tonlark")
            onActivated: settings.panel.quitRestoringAudio()
            Text {
                id: quitLabel
                text: qsTr("Quit Tonlark")
                font: Theme.font(Theme.Callout, Font.Medium)
                color: quitButton.hovered ? Theme.brightened(Theme.danger, 0.1) : Theme.danger
            }
        }
    }
}
