pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell
import Tonlark.Window

// The window's right column: the section's title with the inspector button, the header bar in
// the mixer and scenes sections, the section's screen, and the recovery notice under it while the
// model reports an error.
Item {
    id: detail
    objectName: "workspaceDetail"

    required property QtObject model
    required property MixerWorkspaceState state
    required property MixerPanel panel

    StudioCanvasBackground { anchors.fill: parent }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The toolbar: the section's title and the inspector button.
        RowLayout {
            objectName: "detailToolbar"
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 8
            Text {
                objectName: "detailTitle"
                Layout.fillWidth: true
                text: detail.state.sectionTitle
                font: Theme.font(Theme.Headline)
                color: Theme.primary
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            IconButton {
                objectName: "inspectorButton"
                visible: detail.state.showsInspectorButton
                symbol: "sidebar.trailing"
                pointSize: 13
                accessibleName: qsTr("App Details")
                helpText: detail.state.inspectorHelpText
                onActivated: detail.state.toggleInspector()
            }
        }
        Divider { Layout.fillWidth: true }

        Text {
            objectName: "windowDemoNotice"
            visible: text !== ""
            Layout.fillWidth: true
            Layout.margins: 12
            text: detail.panel.demoNotice
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font(Theme.Caption)
            color: Theme.caution
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        WorkspaceHeaderBar {
            id: headerBar
            visible: detail.state.showsHeaderBar
            Layout.fillWidth: true
            model: detail.model
            state: detail.state
            panel: detail.panel
        }
        ResetConfirmation {
            objectName: "headerResetConfirmation"
            visible: detail.state.showsHeaderBar && headerBar.confirmingReset
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.bottomMargin: 10
            onConfirmed: {
                headerBar.confirmingReset = false
                detail.panel.resetControl()
            }
            onCancelled: headerBar.confirmingReset = false
        }
        Divider {
            objectName: "headerDivider"
            visible: detail.state.showsHeaderBar
            Layout.fillWidth: true
        }

        // The section's screen, made afresh each time the section is shown.
        KitLoader {
            id: screen
            objectName: "sectionScreen"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: detail.state.section === MixerWorkspaceState.Mixer ? mixerScreen
                           : detail.state.section === MixerWorkspaceState.Scenes ? scenesScreen
                           : detail.state.section === MixerWorkspaceState.Automation ? automationScreen
                           : detail.state.section === MixerWorkspaceState.History ? historyScreen
                           : settingsScreen
        }

        Divider {
            visible: recovery.visible || saveProblem.visible
            Layout.fillWidth: true
        }
        // Made only while the settings cannot be saved.
        KitLoader {
            id: saveProblem
            objectName: "windowSaveProblemNotice"
            active: detail.panel.saveProblemText.length > 0
            visible: active
            Layout.fillWidth: true
            Layout.margins: 12
            sourceComponent: RecoveryNotice { message: detail.panel.saveProblemText }
        }
        RecoveryNotice {
            id: recovery
            objectName: "windowRecoveryNotice"
            visible: detail.panel.showsRecovery
            Layout.fillWidth: true
            Layout.margins: 12
            message: detail.panel.errorText
            kind: detail.panel.recoveryKind
            actions: detail.panel.recoveryActionsFor(detail.panel.recoveryKind)
            onRetry: detail.panel.retryRecovery()
            onChooseShortcutTarget: detail.panel.chooseShortcutTarget()
            onDismiss: detail.panel.dismissRecovery()
            onDiagnostics: detail.panel.showDiagnostics()
            onQuit: detail.panel.quitRestoringAudio()
            onPrivacySettings: detail.panel.openPrivacySettings()
        }
    }

    Component {
        id: mixerScreen
        LiveMixer { model: detail.model }
    }
    Component {
        id: scenesScreen
        EmbeddedView { objectName: "scenesScreen"; view: "SceneEditor"; inputs: ({ model: detail.model }) }
    }
    Component {
        id: automationScreen
        EmbeddedView { objectName: "automationScreen"; view: "AutomationView"; inputs: ({ model: detail.model }) }
    }
    Component {
        id: historyScreen
        EmbeddedView { objectName: "historyScreen"; view: "AudioHistoryView"; inputs: ({ history: detail.state.history }) }
    }
    Component {
        id: settingsScreen
        EmbeddedView {
            objectName: "settingsScreen"
            view: "GeneralSettingsView"
            inputs: ({ model: detail.model })
        }
    }
}
