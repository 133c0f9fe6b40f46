pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt.labs.platform as Platform
import Tonlark.Kit
import Tonlark.Shell
import Tonlark.Editors

// The card that sets up speech-triggered ducking: the switch, the voice application listened to,
// the groups lowered while someone speaks there, the envelope's five parameters with its preview,
// a live status line and a demonstration on the packaged sample. Every control writes through the
// workspace at once; the card keeps no settings of its own.
// Hosted with the model: `EmbeddedView { view: "DuckingEditor"; inputs: ({ model: appModel }) }`.
SettingsCard {
    id: root
    objectName: "duckingEditor"

    property QtObject model: null

    readonly property DuckingEditorState editor: editorState
    readonly property SampleMixPlayer player: editorState.preview

    title: qsTr("Voice ducking")
    subtitle: qsTr("Lower selected groups automatically when speech is detected in an app.")
    icon: "waveform.badge.mic"
    trailing: EditorSwitch {
        objectName: "duckingSwitch"
        accessibleName: qsTr("Automatic ducking")
        checked: editorState.enabled
        onToggled: editorState.setEnabled(checked)
    }

    DuckingEditorState {
        id: editorState
        objectName: "duckingEditorState"
        model: root.model
    }

    // The sample stops when the card leaves the screen, or its window hides.
    onVisibleChanged: if (!visible) editorState.stopPreview()
    Connections {
        target: root.Window.window
        ignoreUnknownSignals: true
        function onVisibleChanged() {
            if (root.Window.window && !root.Window.window.visible)
                editorState.stopPreview()
        }
    }
    Component.onDestruction: editorState.stopPreview()

    ColumnLayout {
        objectName: "duckingContent"
        Layout.fillWidth: true
        spacing: 14

        // The status line.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            StatusBadge {
                objectName: "duckingStatus"
                text: editorState.statusText
                icon: editorState.badgeIcon
                showDot: editorState.badgeDot
                tone: editorState.badgeTone
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item { Layout.fillWidth: true }
            InfoPopoverButton {
                objectName: "privacyInfo"
                message: qsTr("Speech is classified locally on your computer from the selected app\u2019s audio. Nothing is transcribed, saved, or uploaded. Detection can lag and may mistake other sounds for speech. Your microphone isn\u2019t used.")
                accessibilityLabel: qsTr("About speech ducking privacy")
            }
        }

        // Source and targets.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    text: qsTr("Voice app")
                    font: Theme.font(Theme.Callout, Font.Medium)
                    color: Theme.primary
                    Accessible.ignored: true
                }
                KitButton {
                    id: voicePicker
                    objectName: "voicePicker"
                    Layout.fillWidth: true
                    implicitHeight: 24
                    accessibleName: qsTr("Voice app")
                    accessibleRole: Accessible.ComboBox
                    Accessible.description: voiceTitle.text
                    onActivated: root.openVoiceMenu()
                    KitBox {
                        anchors.fill: parent
                        cornerRadius: 6
                        color: Theme.alpha(Theme.primary, voicePicker.hovered ? 0.09 : 0.05)
                        borderColor: Theme.alpha(Theme.primary, 0.1)
                        borderWidth: 0.5
                    }
                    Text {
                        id: voiceTitle
                        objectName: "voiceTitle"
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.right: voiceChevron.left
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        text: {
                            const rows = editorState.voiceRows
                            const i = editorState.voiceIndex
                            return i >= 0 && i < rows.length ? rows[i].title : ""
                        }
                        textFormat: Text.PlainText
                        font: Theme.font(Theme.Body)
                        color: Theme.primary
                        elide: Text.ElideRight
                    }
                    SymbolImage {
                        id: voiceChevron
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "chevron.up.chevron.down"
                        pointSize: 9
                        color: Theme.secondary
                    }
                }
            }

            Text {
                objectName: "noAppsCaption"
                visible: editorState.noApps
                Layout.fillWidth: true
                text: qsTr("Enable sound discovery and play audio in an eligible voice app so it appears here.")
                font: Theme.font(Theme.Caption)
                color: Theme.secondary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    spacing: 6
                    Text {
                        text: qsTr("Groups to lower")
                        font: Theme.font(Theme.Callout, Font.Medium)
                        color: Theme.primary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    InfoPopoverButton {
                        objectName: "groupsInfo"
                        message: qsTr("The voice app is never lowered by ducking, even if it belongs to a selected group. Only apps under live control are affected.")
                        accessibilityLabel: qsTr("About ducked groups")
                    }
                }
                Flow {
                    objectName: "groupChips"
                    visible: editorState.groups.length > 0
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: editorState.groups
                        delegate: GroupChip {
                            required property var modelData
                            objectName: "groupChip-" + modelData.name
                            name: modelData.name
                            selected: modelData.selected
                            // The id is read when tapped: the current settings decide.
                            onActivated: editorState.toggleTargetGroup(modelData.id)
                        }
                    }
                }
                Text {
                    objectName: "noGroupsCaption"
                    visible: editorState.groups.length === 0
                    Layout.fillWidth: true
                    text: qsTr("Add a group in Mixer, then assign music or games from app details.")
                    font: Theme.font(Theme.Caption)
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.alpha(Theme.primary, 0.1)
        }

        DuckingEnvelopeView {
            objectName: "envelopePreview"
            Layout.fillWidth: true
            duckingOn: editorState.enabled
            attenuation: editorState.attenuation
            attack: editorState.attack
            hold: editorState.hold
            release: editorState.release
            active: editorState.duckingActive
        }

        ColumnLayout {
            objectName: "parameterRows"
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                // By index, so a row being dragged stays while the values it writes come back.
                model: 5
                delegate: DuckingParameterRow {
                    required property int index
                    readonly property var row: editorState.parameters[index]
                    Layout.fillWidth: true
                    objectName: "parameter-" + row.field
                    title: row.title
                    value: row.value
                    from: row.from
                    to: row.to
                    label: row.text
                    onChange: v => editorState.setParameter(row.field, v)
                }
            }
        }

        Rectangle {
            visible: editorState.previewAvailable
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.alpha(Theme.primary, 0.1)
        }

        ColumnLayout {
            objectName: "previewBlock"
            visible: editorState.previewAvailable
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                SymbolButton {
                    objectName: "previewButton"
                    readonly property bool busy: root.player.playing || root.player.loading
                    text: busy ? qsTr("Stop sample") : qsTr("Try ducking with sample audio")
                    symbol: busy ? "stop.fill" : "play.fill"
                    compact: true
                    onClicked: editorState.togglePreview()
                }
                Text {
                    objectName: "previewStatus"
                    visible: root.player.status !== ""
                    text: root.player.status
                    textFormat: Text.PlainText
                    font: Theme.font(Theme.Caption)
                    color: Theme.accent
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item { Layout.fillWidth: true }
                Text {
                    text: qsTr("AI-generated sample voice")
                    font: Theme.font(Theme.Caption2)
                    color: Theme.tertiary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Item {
                objectName: "musicLevelBar"
                visible: root.player.playing
                Layout.fillWidth: true
                implicitHeight: 4
                Accessible.role: Accessible.ProgressBar
                Accessible.name: qsTr("Sample music level")
                KitBox {
                    anchors.fill: parent
                    cornerRadius: -1
                    color: Theme.alpha(Theme.primary, 0.1)
                }
                KitBox {
                    width: parent.width * Math.max(0, Math.min(1, root.player.previewMusicGain))
                    height: parent.height
                    cornerRadius: -1
                    color: Theme.accent
                }
            }
        }
    }

    // The voice-app menu, made on first use (a platform menu needs the widgets' application object).
    property Platform.Menu voiceMenu: null
    function openVoiceMenu() {
        if (!voiceMenu)
            voiceMenu = voiceMenuComponent.createObject(root)
        voiceMenu.open(voicePicker)
    }
    Component {
        id: voiceMenuComponent
        Platform.Menu {
            id: menu
            objectName: "voiceMenu"
            Instantiator {
                model: editorState.voiceRows
                delegate: Platform.MenuItem {
                    required property var modelData
                    required property int index
                    text: modelData.title
                    checkable: true
                    checked: index === editorState.voiceIndex
                    onTriggered: editorState.setVoiceApp(modelData.value)
                }
                onObjectAdded: (index, object) => menu.insertItem(index, object)
                onObjectRemoved: (index, object) => menu.removeItem(object)
            }
        }
    }
}
