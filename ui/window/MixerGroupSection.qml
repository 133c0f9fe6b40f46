import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell
import Tonlark.Window

// One group of the live mixer: a card with the collapse button, symbol, name, member count,
// shortcut keycaps and actions menu; the group's fader, percentage and mute button; the timed-mute
// notice; and, unless collapsed, the members' rows. Every action finds the group by its id.
Item {
    id: section
    objectName: "groupSection:" + groupId

    required property QtObject model
    required property string groupId
    property string selectedAppId: ""

    // View-local: starts expanded, forgotten when the section goes.
    property bool collapsed: false

    implicitHeight: column.implicitHeight

    GroupSectionState {
        id: groupState
        objectName: "groupState"
        model: section.model
        groupId: section.groupId
    }

    TonlarkSurfaceModifier { anchors.fill: parent; elevated: true; cornerRadius: 13 }

    ColumnLayout {
        id: column
        width: section.width
        spacing: 0

        ColumnLayout {
            objectName: "groupHeaderBlock"
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                KitButton {
                    id: collapseButton
                    objectName: "collapseButton"
                    Layout.fillWidth: true
                    implicitWidth: headerRow.implicitWidth
                    implicitHeight: headerRow.implicitHeight
                    accessibleName: groupState.name
                    Accessible.description: section.collapsed ? qsTr("Collapsed") : qsTr("Expanded")
                    onActivated: section.collapsed = !section.collapsed

                    RowLayout {
                        id: headerRow
                        width: Math.min(implicitWidth, collapseButton.width)
                        spacing: 8
                        Item {
                            implicitWidth: 12
                            implicitHeight: chevron.height
                            SymbolImage {
                                id: chevron
                                objectName: "chevron"
                                anchors.centerIn: parent
                                symbol: section.collapsed ? "chevron.right" : "chevron.down"
                                pointSize: 9
                                color: Theme.secondary
                            }
                        }
                        Item {
                            implicitWidth: 24
                            implicitHeight: 24
                            KitBox {
                                anchors.fill: parent
                                cornerRadius: 6
                                color: Theme.alpha(Theme.accent, 0.12)
                            }
                            SymbolImage {
                                objectName: "groupSymbol"
                                anchors.centerIn: parent
                                symbol: groupState.symbol
                                pointSize: 13
                                color: Theme.accent
                            }
                        }
                        Text {
                            objectName: "groupName"
                            Layout.maximumWidth: Math.max(40, collapseButton.width - 90)
                            text: groupState.name
                            textFormat: Text.PlainText
                            font: Theme.font(Theme.Headline)
                            color: Theme.primary
                            elide: Text.ElideRight
                        }
                        Item {
                            implicitWidth: countText.implicitWidth + 12
                            implicitHeight: countText.implicitHeight + 2
                            KitBox {
                                anchors.fill: parent
                                cornerRadius: -1
                                color: Theme.alpha(Theme.primary, 0.06)
                            }
                            Text {
                                id: countText
                                objectName: "memberCount"
                                anchors.centerIn: parent
                                text: String(groupState.memberCount)
                                font: Theme.font(Theme.Caption2, Font.DemiBold)
                                color: Theme.secondary
                            }
                        }
                    }
                }

                EmbeddedView {
                    objectName: "groupKeycaps"
                    visible: groupState.hasShortcut
                    view: "ShortcutKeycapView"
                    inputs: groupState.hasShortcut ? ({ chord: groupState.shortcut }) : ({})
                }

                IconButton {
                    id: actionsButton
                    objectName: "groupActionsButton"
                    symbol: "ellipsis"
                    accessibleName: qsTr("Actions for %1").arg(groupState.name)
                    accessibleRole: Accessible.ButtonMenu
                    onActivated: actionsMenu.open()

                    KitMenu {
                        id: actionsMenu
                        objectName: "groupActionsMenu"
                        x: actionsButton.width - width
                        y: actionsButton.height + 4
                        KitMenuItem {
                            objectName: "endTimedMuteItem"
                            visible: groupState.hasTimedMute
                            height: visible ? implicitHeight : 0
                            text: qsTr("End timed mute")
                            symbol: "speaker.wave.2.fill"
                            onTriggered: groupState.endTimedMute()
                        }
                        KitMenuItem {
                            objectName: "muteQuarterHourItem"
                            text: qsTr("Mute for 15 minutes")
                            symbol: "timer"
                            onTriggered: groupState.muteFor(900)
                        }
                        KitMenuItem {
                            objectName: "muteHourItem"
                            text: qsTr("Mute for 1 hour")
                            symbol: "clock"
                            onTriggered: groupState.muteFor(3600)
                        }
                        KitMenuSeparator {}
                        KitMenuItem {
                            objectName: "renameItem"
                            text: qsTr("Rename…")
                            symbol: "pencil"
                            onTriggered: {
                                renamePrompt.text = groupState.name
                                renamePrompt.open()
                            }
                        }
                        KitMenuItem {
                            objectName: "deleteItem"
                            text: qsTr("Delete group…")
                            symbol: "trash"
                            destructive: true
                            onTriggered: deletePrompt.open()
                        }
                    }
                }
            }

            RowLayout {
                objectName: "groupVolumeRow"
                Layout.fillWidth: true
                spacing: 10
                PercentVolumeSlider {
                    id: fader
                    objectName: "groupFader"
                    Layout.fillWidth: true
                    value: groupState.volume
                    label: qsTr("%1 group volume").arg(groupState.name)
                    isLive: true
                    isMuted: groupState.muted
                    onMoved: groupState.setVolume(value)
                    HoverHandler { id: faderHover }
                    HoverToolTip {
                        target: faderHover.parent
                        text: qsTr("Group volume scales each member’s individual level")
                        shown: faderHover.hovered && !fader.pressed
                    }
                }
                Text {
                    objectName: "groupPercent"
                    Layout.preferredWidth: 40
                    horizontalAlignment: Text.AlignRight
                    text: groupState.percentText
                    font: Theme.font(Theme.Callout, Font.Medium)
                    color: groupState.muted ? Theme.tertiary : Theme.secondary
                }
                MuteToggleButton {
                    id: muteButton
                    objectName: "groupMuteButton"
                    muted: groupState.muted
                    compact: false
                    accessibilityLabel: groupState.muted ? qsTr("Unmute %1").arg(groupState.name)
                                                         : qsTr("Mute %1").arg(groupState.name)
                    helpText: qsTr("Mute all apps in %1").arg(groupState.name)
                    onClicked: groupState.toggleMute()
                    // Below the button, as the rows' timed mutes open.
                    onSecondaryClicked: muteMenu.open()
                    KitMenu {
                        id: muteMenu
                        objectName: "groupMuteMenu"
                        x: muteButton.width - width
                        y: muteButton.height + 4
                        KitMenuItem {
                            visible: groupState.hasTimedMute
                            height: visible ? implicitHeight : 0
                            text: qsTr("End timed mute")
                            symbol: "speaker.wave.2.fill"
                            onTriggered: groupState.endTimedMute()
                        }
                        KitMenuItem {
                            text: qsTr("Mute for 15 minutes")
                            symbol: "timer"
                            onTriggered: groupState.muteFor(900)
                        }
                        KitMenuItem {
                            text: qsTr("Mute for 1 hour")
                            symbol: "clock"
                            onTriggered: groupState.muteFor(3600)
                        }
                    }
                }
            }

            KitButton {
                id: timedNotice
                objectName: "groupTimedMuteNotice"
                visible: groupState.hasTimedMute
                implicitWidth: noticeRow.implicitWidth + 16
                implicitHeight: noticeRow.implicitHeight + 8
                accessibleName: groupState.timedMuteText
                onActivated: groupState.endTimedMute()
                KitBox {
                    anchors.fill: parent
                    cornerRadius: -1
                    color: Theme.alpha(Theme.caution, 0.11)
                }
                RowLayout {
                    id: noticeRow
                    anchors.centerIn: parent
                    spacing: 4
                    SymbolImage {
                        symbol: "timer"
                        pointSize: 10
                        color: Theme.caution
                    }
                    Text {
                        objectName: "timedMuteText"
                        text: groupState.timedMuteText
                        font: Theme.font(Theme.Caption, Font.Medium)
                        color: Theme.caution
                    }
                }
            }
        }

        Divider {
            visible: !section.collapsed
            Layout.fillWidth: true
        }
        AppRowList {
            objectName: "groupMembers"
            visible: !section.collapsed && groupState.memberCount > 0
            Layout.fillWidth: true
            Layout.topMargin: 2
            Layout.bottomMargin: 2
            model: section.model
            apps: groupState.members
            selectedAppId: section.selectedAppId
        }
        Text {
            objectName: "groupEmptyText"
            visible: !section.collapsed && groupState.memberCount === 0
            Layout.fillWidth: true
            Layout.margins: 14
            text: qsTr("No apps assigned yet. Select any app to assign it to %1.").arg(groupState.name)
            font: Theme.font(Theme.Caption)
            color: Theme.secondary
            wrapMode: Text.Wrap
        }
    }

    NamePrompt {
        id: renamePrompt
        objectName: "renamePrompt"
        title: qsTr("Rename group")
        placeholder: qsTr("Group name")
        confirmText: qsTr("Save")
        onConfirmed: (name) => groupState.rename(name)
    }
    ConfirmPrompt {
        id: deletePrompt
        objectName: "deletePrompt"
        title: qsTr("Delete %1?").arg(groupState.name)
        message: qsTr("Individual app levels are kept. The group’s volume and mute will no longer apply.")
        confirmText: qsTr("Delete group")
        onConfirmed: groupState.remove()
    }
}
