pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell

// "Quick mute" / "Unmute" and "End solo": shown while an application is under control.
//
// Input (optional): `model`.
RowLayout {
    id: controls
    objectName: "quickMixControls"

    property QtObject model: null
    // True while an application is under control: with none, the buttons would act on nothing.
    readonly property bool needed: quickMix.shown

    // The buttons are made the first time they are needed, and kept.
    property bool made: false
    onNeededChanged: if (needed) made = true
    Component.onCompleted: if (needed) made = true

    visible: needed
    spacing: 6

    QuickMix {
        id: quickMix
        model: controls.model
    }

    KitLoader {
        active: controls.made
        sourceComponent: RowLayout {
            spacing: 6

            StudioSecondaryButton {
                id: quickMuteButton
                objectName: "quickMuteButton"
                compact: true
                tintColor: quickMix.muted ? Theme.caution : null
                text: quickMix.muted ? qsTr("Unmute") : qsTr("Quick mute")
                accessibleRole: Accessible.Button
                Accessible.name: quickMix.muted ? qsTr("End quick mute") : qsTr("Quick mute")
                onClicked: quickMix.toggleQuickMute()
                contentItem: Row {
                    spacing: 4
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: quickMix.muted ? Symbol.name("speaker.slash.fill") : Symbol.name("speaker.slash")
                        pointSize: quickMuteButton.font.pointSize
                        color: quickMuteButton.labelColor
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: quickMuteButton.text
                        font: quickMuteButton.font
                        color: quickMuteButton.labelColor
                    }
                }
                HoverToolTip {
                    target: quickMuteButton
                    text: qsTr("Temporarily mute controlled apps without changing their saved levels")
                    shown: quickMuteButton.hovered
                }
            }

            StudioSecondaryButton {
                id: endSoloButton
                objectName: "endSoloButton"
                visible: quickMix.soloActive
                compact: true
                tintColor: Theme.caution
                text: qsTr("End solo")
                accessibleRole: Accessible.Button
                Accessible.name: text
                onClicked: quickMix.endSolo()
                contentItem: Row {
                    spacing: 4
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "headphones"
                        pointSize: endSoloButton.font.pointSize
                        color: endSoloButton.labelColor
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: endSoloButton.text
                        font: endSoloButton.font
                        color: endSoloButton.labelColor
                    }
                }
            }
        }
    }
}
