import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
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
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onClicked: actions.panel.resumeControl()
    }

    StudioSecondaryButton {
        id: pauseButton
        objectName: "pauseControlButton"
        visible: actions.firstControl === MixerPanel.PauseControl
        enabled: actions.panel.pauseEnabled
        compact: true
        text: qsTr("Pause control")
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: clicked()
        onClicked: actions.panel.pauseControl()
        KitToolTip {
            text: qsTr("Return audio to the system until you resume")
            visible: pauseButton.hovered
        }
    }

    AbstractButtonItem {
        id: menuButton
        objectName: "sessionMenuButton"
        implicitWidth: 22
        implicitHeight: 22
        accessibleName: qsTr("Audio session actions")
        helpText: qsTr("Restore normal audio and clear remembered controls")
        onActivated: sessionMenu.open()
        SymbolImage {
            anchors.centerIn: parent
            symbol: "ellipsis.circle"
            pointSize: 14
            color: Theme.secondary
        }
    }

    // Opens upwards by default: the footer is the panel's last line.
    T.Menu {
        id: sessionMenu
        objectName: "sessionMenu"
        x: actions.menuBelow ? actions.width - width : 0
        y: actions.menuBelow ? actions.height + 4 : -height - 4
        padding: 4
        implicitWidth: 320
        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
        background: TonlarkSurfaceModifier { elevated: true; cornerRadius: 8 }
        contentItem: ListView {
            implicitHeight: contentHeight
            model: sessionMenu.contentModel
            interactive: false
        }
        T.MenuItem {
            id: resetItem
            objectName: "resetMenuItem"
            implicitWidth: 312
            implicitHeight: resetLabel.implicitHeight + 12
            hoverEnabled: true
            text: qsTr("Restore normal audio and clear remembered controls…")
            Accessible.role: Accessible.MenuItem
            Accessible.name: text
            background: KitBox {
                cornerRadius: 5
                color: resetItem.highlighted || resetItem.hovered ? Theme.alpha(Theme.danger, 0.14) : "transparent"
            }
            contentItem: Text {
                id: resetLabel
                leftPadding: 8
                rightPadding: 8
                text: resetItem.text
                font: Theme.font(Theme.Callout)
                color: Theme.danger
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            onTriggered: actions.confirmingReset = true
        }
    }
}
