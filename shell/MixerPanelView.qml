pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell

// The panel's content: the main page (header, content by discovery and pause state, recovery
// notice, footer) or the settings page. 428 wide; the height follows the page.
Item {
    id: view
    objectName: "mixerPanelView"

    required property QtObject model
    required property QtObject navigation
    required property QtObject shell

    readonly property MixerPanel panel: panelState

    implicitWidth: panelState.panelWidth
    implicitHeight: page.implicitHeight + 32

    MixerPanel {
        id: panelState
        objectName: "mixerPanel"
        model: view.model
        navigation: view.navigation
        actions: view.shell
    }

    StudioCanvasBackground { anchors.fill: parent }

    // Tab focus stays on a shown control while the rows and the latest sound come and go.
    KitFocusKeeper {}

    // The panel's own keys, as its settings page lists them.
    Shortcut {
        objectName: "panelOpenMixerShortcut"
        sequence: "Ctrl+0"
        context: Qt.WindowShortcut
        onActivated: panelState.openMixer()
    }
    Shortcut {
        objectName: "panelSettingsShortcut"
        sequence: "Ctrl+,"
        context: Qt.WindowShortcut
        onActivated: panelState.openMixerSettings()
    }

    ColumnLayout {
        id: page
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        // ---- Settings page (made while it shows) ----
        KitLoader {
            objectName: "settingsPage"
            active: panelState.showingSettings
            visible: active
            Layout.fillWidth: true
            sourceComponent: PanelSettingsMenu { panel: panelState }
        }

        // ---- Main page ----
        PanelHeader {
            visible: !panelState.showingSettings
            Layout.fillWidth: true
            panel: panelState
        }

        Text {
            objectName: "demoNotice"
            visible: !panelState.showingSettings && text !== ""
            Layout.fillWidth: true
            text: panelState.demoNotice
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font(Theme.Caption)
            color: Theme.caution
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        OutputSelector {
            visible: !panelState.showingSettings
            Layout.fillWidth: true
            model: view.model
            compact: false
        }

        PanelContextStrip {
            visible: !panelState.showingSettings
            Layout.fillWidth: true
            model: view.model
            workspace: panelState.workspace
        }

        LatestSoundView {
            visible: !panelState.showingSettings && panelState.showsLatestSound && implicitHeight > 0
            Layout.fillWidth: true
            model: view.model
        }

        KitLoader {
            id: contentLoader
            objectName: "contentLoader"
            visible: !panelState.showingSettings && Layout.preferredHeight > 0
            Layout.fillWidth: true
            // The content's own height: a Loader would otherwise keep the height it was given.
            // In a panel cut to the screen's height the content gives up what is missing and
            // scrolls.
            Layout.preferredHeight: implicitHeight
            Layout.maximumHeight: Layout.preferredHeight
            Layout.fillHeight: true
            sourceComponent: panelState.content === MixerPanel.Paused ? pausedContent
                           : panelState.content === MixerPanel.Sections ? sectionsContent
                           : panelState.content === MixerPanel.CompactMixer ? compactContent
                           : introductionContent
        }

        // Made while there is something to recover from.
        KitLoader {
            objectName: "recoveryPlace"
            active: panelState.showsRecovery
            visible: active && !panelState.showingSettings
            Layout.fillWidth: true
            sourceComponent: RecoveryNotice {
                message: panelState.errorText
                kind: panelState.recoveryKind
                actions: panelState.recoveryActionsFor(panelState.recoveryKind)
                onRetry: panelState.retryRecovery()
                onChooseShortcutTarget: panelState.chooseShortcutTarget()
                onDismiss: panelState.dismissRecovery()
                onDiagnostics: panelState.showDiagnostics()
                onQuit: panelState.quitRestoringAudio()
                onPrivacySettings: panelState.openPrivacySettings()
            }
        }

        // Made only while the settings cannot be saved.
        KitLoader {
            objectName: "saveProblemNotice"
            active: panelState.saveProblemText.length > 0
            visible: active && !panelState.showingSettings
            Layout.fillWidth: true
            sourceComponent: RecoveryNotice { message: panelState.saveProblemText }
        }

        // Made while it asks.
        KitLoader {
            objectName: "resetConfirmationPlace"
            active: sessionActions.confirmingReset
            visible: active && !panelState.showingSettings
            focus: active
            Layout.fillWidth: true
            sourceComponent: ResetConfirmation {
                onConfirmed: {
                    sessionActions.confirmingReset = false
                    panelState.resetControl()
                }
                onCancelled: sessionActions.confirmingReset = false
            }
        }

        Rectangle {
            objectName: "footerDivider"
            visible: !panelState.showingSettings
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.alpha(Theme.primary, 0.1)
        }

        RowLayout {
            objectName: "panelFooter"
            visible: !panelState.showingSettings
            Layout.fillWidth: true
            spacing: 10

            ControlSessionActions {
                id: sessionActions
                panel: panelState
                hideDisabledPause: false
            }
            Item { Layout.fillWidth: true }
            KitButton {
                id: historyButton
                objectName: "historyButton"
                implicitWidth: historyRow.implicitWidth
                implicitHeight: historyRow.implicitHeight
                accessibleName: qsTr("Recent audio history")
                helpText: qsTr("Open recent audio history")
                onActivated: panelState.openHistory()
                Row {
                    id: historyRow
                    spacing: 4
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "clock.arrow.circlepath"
                        pointSize: historyLabel.font.pointSize
                        color: Theme.secondary
                    }
                    Text {
                        id: historyLabel
                        objectName: "historyLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("History")
                        font: Theme.font(Theme.Callout, Font.Medium)
                        color: historyButton.hovered ? Theme.primary : Theme.secondary
                    }
                }
            }
        }
    }

    Component {
        id: pausedContent
        PausedControlBanner { onResume: panelState.resumeControl() }
    }
    Component {
        id: sectionsContent
        AudioSections { model: view.model }
    }
    Component {
        id: compactContent
        CompactMixer { model: view.model }
    }
    Component {
        id: introductionContent
        ColumnLayout {
            objectName: "introductionContent"
            spacing: 12
            PermissionIntro {
                Layout.fillWidth: true
                onStart: panelState.startFromIntroduction()
            }
            // Made while there are pinned applications.
            KitLoader {
                active: panelState.pinnedCount > 0
                visible: active
                Layout.fillWidth: true
                Layout.preferredHeight: panelState.pinnedListHeight
                sourceComponent: Item {
                    objectName: "pinnedList"
                    implicitHeight: panelState.pinnedListHeight
                    Flickable {
                        id: pinnedScroll
                        anchors.fill: parent
                        clip: true
                        contentWidth: width
                        contentHeight: pinnedSection.implicitHeight
                        boundsBehavior: Flickable.StopAtBounds
                        PinnedAppsSection {
                            id: pinnedSection
                            width: pinnedScroll.width
                            model: view.model
                        }
                    }
                }
            }
        }
    }
}
