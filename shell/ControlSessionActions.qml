pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell

// The controls that act on the whole audio session: pause or resume, and a menu with the one
// destructive action, which asks first (the host shows `confirmation` while `confirmingReset`).
RowLayout {
    id: actions
    objectName: "sessionActions"

    required property MixerPanel panel
    // True hides the pause button while discovery is off; false shows it disabled.
    property bool hideDisabledPause: false
    // True while the reset confirmation is up.
    property bool confirmingReset: false
    // True opens the menu below the controls (a bar at the top of a window), else above them.
    property bool menuBelow: false

    readonly property int firstControl: hideDisabledPause ? panel.sessionControlHidingPause : panel.sessionControl

    spacing: 6

    StudioPrimaryButton {
        objectName: "resumeControlButton"
        visible: actions.firstControl === MixerPanel.ResumeControl
        compact: true
        text: qsTr("Resume")
        onClicked: actions.panel.resumeControl()
    }

    StudioSecondaryButton {
        id: pauseButton
        objectName: "pauseControlButton"
        visible: actions.firstControl === MixerPanel.PauseControl
        enabled: actions.panel.pauseEnabled
        compact: true
        text: qsTr("Pause control")
        helpText: qsTr("Return audio to the system until you resume")
        onClicked: actions.panel.pauseControl()
    }

    KitButton {
        id: menuButton
        objectName: "sessionMenuButton"
        implicitWidth: 22
        implicitHeight: 22
        accessibleName: qsTr("Audio session actions")
        helpText: qsTr("Restore normal audio and clear remembered controls")
        onActivated: {
            sessionMenuPlace.active = true
            actions.menuAsked()
        }
        SymbolImage {
            anchors.centerIn: parent
            symbol: "ellipsis.circle"
            pointSize: 14
            color: Theme.secondary
        }
    }

    // The menu is made when it first opens, and kept. Opens upwards by default: the footer is the
    // panel's last line. Its place takes no room in the row.
    signal menuAsked()
    KitLoader {
        id: sessionMenuPlace
        visible: false
        active: false
        sourceComponent: KitMenu {
            id: sessionMenu
            objectName: "sessionMenu"
            parent: actions
            x: actions.menuBelow ? actions.width - width : 0
            y: actions.menuBelow ? actions.height + 4 : -height - 4
            Component.onCompleted: open()
            Connections {
                target: actions
                function onMenuAsked() { sessionMenu.open() }
            }
            KitMenuItem {
                id: resetItem
                objectName: "resetMenuItem"
                destructive: true
                text: qsTr("Restore normal audio and clear remembered controls…")
                onTriggered: actions.confirmingReset = true
            }
        }
    }
}
