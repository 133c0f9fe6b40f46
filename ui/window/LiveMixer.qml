pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit
import Tonlark.Window

// The mixer section: the user's groups, then the applications in no group, with the inspector
// of the selected application in a column on the right. Makes groups by name or from the
// starter set, and scrolls a group into view when another screen asks for it.
Item {
    id: mixer
    objectName: "liveMixer"

    property QtObject model: null

    readonly property LiveMixerState mixerState: liveState

    LiveMixerState {
        id: liveState
        objectName: "liveMixerState"
        model: mixer.model
        onGroupToRevealChanged: revealTimer.restart()
    }

    // The reveal waits for the sections to be laid out; the check also runs once on appearance.
    Timer {
        id: revealTimer
        interval: 30
        onTriggered: mixer.reveal()
    }
    Component.onCompleted: revealTimer.restart()

    // The section brought into view last; the scroll follows it while the layout settles, until
    // the user scrolls or a second has passed.
    property Item revealTarget: null

    function scrollToTarget() {
        if (!revealTarget)
            return
        const top = revealTarget.mapToItem(content, 0, 0).y + content.y
        scroller.contentY = Math.max(0, Math.min(top, scroller.contentHeight - scroller.height))
    }

    // Scrolls the requested group's section to the top of the visible area, then clears the request.
    function reveal() {
        const id = liveState.groupToReveal
        if (id === "")
            return
        for (let i = 0; i < groupRepeater.count; ++i) {
            const section = groupRepeater.itemAt(i)
            if (section && section.groupId === id) {
                revealTarget = section
                scrollToTarget()
                revealHold.restart()
                break
            }
        }
        liveState.revealHandled()
    }

    Timer {
        id: revealHold
        interval: 1000
        onTriggered: mixer.revealTarget = null
    }
    Connections {
        target: mixer.revealTarget
        function onYChanged() { mixer.scrollToTarget() }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Flickable {
            id: scroller
            objectName: "mixerScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 360
            clip: true
            contentWidth: width
            contentHeight: content.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: WindowScrollBar {}
            onContentHeightChanged: mixer.scrollToTarget()
            onHeightChanged: mixer.scrollToTarget()
            onMovementStarted: mixer.revealTarget = null

            ColumnLayout {
                id: content
                objectName: "mixerContent"
                x: 20
                y: 20
                width: Math.min(760, scroller.width - 40)
                spacing: 18

                // Title, explanation and the "Add group" menu.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            objectName: "mixerTitle"
                            Layout.fillWidth: true
                            text: qsTr("Apps & groups")
                            font: Theme.font(Theme.Title2, Font.DemiBold)
                            color: Theme.primary
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Adjust live apps or prepare saved levels. Select an app to open EQ, routing, and dynamics.")
                            font: Theme.font(Theme.Callout)
                            color: Theme.secondary
                            wrapMode: Text.Wrap
                        }
                    }
                    StudioSecondaryButton {
                        id: addGroupButton
                        objectName: "addGroupMenuButton"
                        Layout.alignment: Qt.AlignTop
                        compact: true
                        text: qsTr("Add group")
                        accessibleRole: Accessible.ButtonMenu
                        Accessible.name: qsTr("Add group")
                        onClicked: addGroupMenu.open()

                        KitMenu {
                            id: addGroupMenu
                            objectName: "addGroupMenu"
                            x: addGroupButton.width - width
                            y: addGroupButton.height + 4
                            KitMenuItem {
                                objectName: "newGroupItem"
                                text: qsTr("New group…")
                                symbol: "folder.badge.plus"
                                onTriggered: {
                                    newGroupPrompt.text = ""
                                    newGroupPrompt.open()
                                }
                            }
                            KitMenuItem {
                                objectName: "starterGroupsItem"
                                text: qsTr("Add starter groups")
                                symbol: "square.grid.2x2"
                                onTriggered: liveState.addStarterGroups()
                            }
                        }
                    }
                }

                // Nothing to show yet.
                Item {
                    objectName: "mixerEmptyState"
                    visible: liveState.showsEmptyState
                    Layout.fillWidth: true
                    implicitHeight: Math.max(280, emptyColumn.implicitHeight + 40)
                    TonlarkSurfaceModifier { anchors.fill: parent; elevated: false; cornerRadius: 13 }
                    ColumnLayout {
                        id: emptyColumn
                        anchors.centerIn: parent
                        width: Math.min(parent.width - 40, 360)
                        spacing: 8
                        SymbolImage {
                            Layout.alignment: Qt.AlignHCenter
                            symbol: "waveform"
                            pointSize: 28
                            color: Theme.secondary
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Your mix starts here")
                            font: Theme.font(Theme.Title3, Font.DemiBold)
                            color: Theme.primary
                            horizontalAlignment: Text.AlignHCenter
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Enable sound discovery and play audio in an app. Its controls will appear here.")
                            font: Theme.font(Theme.Callout)
                            color: Theme.secondary
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }

                Repeater {
                    id: groupRepeater
                    model: liveState.groups
                    delegate: MixerGroupSection {
                        required property string key
                        Layout.fillWidth: true
                        visible: !liveState.showsEmptyState
                        model: mixer.model
                        groupId: key
                        selectedAppId: liveState.selectedAppId
                    }
                }

                ColumnLayout {
                    objectName: "ungroupedBlock"
                    visible: !liveState.showsEmptyState && liveState.ungrouped.count > 0
                    Layout.fillWidth: true
                    spacing: 8
                    SectionEyebrow {
                        objectName: "ungroupedEyebrow"
                        title: liveState.ungroupedTitle
                        count: liveState.ungrouped.count
                    }
                    AppRowList {
                        objectName: "ungroupedList"
                        Layout.fillWidth: true
                        elevated: true
                        model: mixer.model
                        apps: liveState.ungrouped
                        selectedAppId: liveState.selectedAppId
                    }
                }
            }
        }

        Divider {
            visible: liveState.hasInspector
            vertical: true
            Layout.fillHeight: true
        }
        Rectangle {
            objectName: "inspectorColumn"
            visible: liveState.hasInspector
            Layout.preferredWidth: 312
            Layout.fillHeight: true
            color: Theme.dark ? Qt.rgba(0.078, 0.090, 0.098, 1) : Qt.rgba(0.935, 0.949, 0.956, 1)
            KitLoader {
                anchors.fill: parent
                active: liveState.hasInspector
                sourceComponent: AppInspectorView {
                    model: mixer.model
                    appId: liveState.inspectorAppId
                    appName: liveState.inspectorAppName
                    onClose: liveState.closeInspector()
                }
            }
        }
    }

    NamePrompt {
        id: newGroupPrompt
        objectName: "newGroupPrompt"
        title: qsTr("New group")
        message: qsTr("Assign apps to this group from their app details.")
        placeholder: qsTr("Group name")
        confirmText: qsTr("Add")
        onConfirmed: (name) => liveState.createGroup(name)
    }
}
