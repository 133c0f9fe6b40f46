import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell

// The panel's header: the mark, the name and the state badge, the mixer button and the gear.
RowLayout {
    id: header
    objectName: "panelHeader"

    required property MixerPanel panel

    spacing: 8

    RowLayout {
        spacing: 8
        TonlarkLogoMark { size: 21 }
        Text {
            objectName: "panelTitle"
            text: qsTr("Tonlark")
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.primary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        StatusBadge {
            objectName: "stateBadge"
            visible: header.panel.badge !== MixerPanel.NoBadge
            showDot: true
            text: header.panel.badge === MixerPanel.PausedBadge ? qsTr("Paused") : qsTr("Live")
            tone: header.panel.badge === MixerPanel.PausedBadge ? StatusBadge.Caution : StatusBadge.Live
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Item { Layout.fillWidth: true }

    StudioSecondaryButton {
        id: mixerButton
        objectName: "mixerButton"
        compact: true
        text: qsTr("Mixer")
        contentItem: Row {
            spacing: 4
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "macwindow"
                pointSize: mixerButton.font.pointSize > 0 ? mixerButton.font.pointSize : 11
                color: mixerButton.labelColor
            }
            Text {
                objectName: "label"
                anchors.verticalCenter: parent.verticalCenter
                text: mixerButton.text
                font: mixerButton.font
                color: mixerButton.labelColor
            }
        }
        accessibleRole: Accessible.Button
        Accessible.name: qsTr("Open Mixer")
        onClicked: header.panel.openMixer()
        HoverToolTip {
            target: mixerButton
            text: qsTr("Open the full Tonlark mixer window (Ctrl+0)")
            shown: mixerButton.hovered
        }
    }

    KitButton {
        id: gear
        objectName: "settingsButton"
        implicitWidth: 26
        implicitHeight: 26
        accessibleName: qsTr("Tonlark settings")
        helpText: qsTr("Panel options and links")
        onActivated: header.panel.showSettings()

        KitBox {
            anchors.fill: parent
            cornerRadius: -1
            color: Theme.alpha(Theme.primary, gear.hovered ? 0.1 : 0)
        }
        SymbolImage {
            anchors.centerIn: parent
            symbol: "gearshape.fill"
            pointSize: 13
            color: Theme.secondary
        }
    }
}
