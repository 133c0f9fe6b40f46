import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell

// The first-run card: what the program does, three privacy chips, and the ways in.
Item {
    id: intro
    objectName: "permissionIntro"

    // Whether the offline sample mix can be tried: a screen module provides its view only while
    // the sample ships with the program.
    readonly property bool sampleAvailable: EmbeddedViews.revision >= 0 && EmbeddedViews.url("SampleMixView") != ""
    // The sample mix replaces the buttons while it is shown.
    property bool showingSample: false

    signal start()

    implicitWidth: column.implicitWidth + 32
    implicitHeight: column.implicitHeight + 32

    TonlarkSurfaceModifier { anchors.fill: parent; elevated: true; cornerRadius: 13 }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            Item {
                implicitWidth: 58
                implicitHeight: 58
                KitBox {
                    anchors.fill: parent
                    cornerRadius: -1
                    color: Theme.alpha(Theme.accent, 0.11)
                }
                TonlarkLogoMark { anchors.centerIn: parent; size: 42 }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "introHeading"
                    Layout.fillWidth: true
                    text: qsTr("Studio control for every app")
                    font: Theme.font(Theme.Headline)
                    color: Theme.primary
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "introSubtitle"
                    Layout.fillWidth: true
                    text: qsTr("Play sound, allow audio access, and balance each app independently.")
                    font: Theme.font(Theme.Caption)
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        RowLayout {
            objectName: "introChips"
            spacing: 6
            StatusBadge {
                objectName: "chipOnDevice"
                text: qsTr("On-device"); icon: "cpu"; tone: StatusBadge.Live
                Accessible.role: Accessible.StaticText; Accessible.name: text
            }
            StatusBadge {
                objectName: "chipZeroRecording"
                text: qsTr("Zero recording"); icon: "lock.shield"; tone: StatusBadge.Neutral
                Accessible.role: Accessible.StaticText; Accessible.name: text
            }
            StatusBadge {
                objectName: "chipHistoryOff"
                text: qsTr("History off"); icon: "clock"; tone: StatusBadge.Neutral
                Accessible.role: Accessible.StaticText; Accessible.name: text
            }
        }

        EmbeddedView {
            id: sampleMix
            objectName: "sampleMixHost"
            view: "SampleMixView"
            active: intro.showingSample
            visible: intro.showingSample
            Layout.fillWidth: true
        }
        Connections {
            target: sampleMix.item
            ignoreUnknownSignals: true
            function onStartDiscovery() { intro.start() }
            function onClose() { intro.showingSample = false }
        }

        RowLayout {
            objectName: "introButtons"
            visible: !intro.showingSample
            spacing: 8
            StudioPrimaryButton {
                objectName: "enableDiscoveryButton"
                text: qsTr("Enable sound discovery")
                accessibleRole: Accessible.Button
                Accessible.name: text
                onClicked: intro.start()
            }
            StudioSecondaryButton {
                objectName: "sampleMixButton"
                visible: intro.sampleAvailable
                text: qsTr("Try a sample mix")
                accessibleRole: Accessible.Button
                Accessible.name: text
                onClicked: intro.showingSample = true
            }
        }
    }
}
