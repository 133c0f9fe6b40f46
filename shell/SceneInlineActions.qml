pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit
import Tonlark.Shell

// The buttons beside the scene picker: "End call" while a Calls mix runs; otherwise "Undo" while
// the last scene application can be undone and "Diff" while the settings have moved away from the
// applied scene, with the list of changes. Empty (and no width) when nothing applies.
RowLayout {
    id: actions
    objectName: "sceneInlineActions"

    property QtObject workspace: null

    readonly property SceneInlineActionsState actionsState: inlineState
    property bool showingChanges: false
    // The list of changes is made the first time it shows, and kept; it follows this from then on.
    onShowingChangesChanged: if (showingChanges) changesPlace.active = true

    spacing: 6
    visible: inlineState.showsEndCall || inlineState.showsUndo || inlineState.showsDiff

    SceneInlineActionsState {
        id: inlineState
        objectName: "sceneInlineActionsState"
        workspace: actions.workspace
        onShowsDiffChanged: if (!showsDiff) actions.showingChanges = false
    }

    component ActionButton: StudioSecondaryButton {
        id: button
        property string symbol
        property string helpText
        compact: true
        contentItem: Row {
            spacing: 4
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                symbol: button.symbol
                pointSize: button.font.pointSize > 0 ? button.font.pointSize : 11
                color: button.labelColor
            }
            Text {
                objectName: "label"
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: button.labelColor
            }
        }
        accessibleRole: Accessible.Button
        HoverToolTip {
            target: button
            text: button.helpText
            shown: button.hovered
        }
    }

    ActionButton {
        objectName: "endCallButton"
        visible: inlineState.showsEndCall
        text: qsTr("End call")
        symbol: "phone.down.fill"
        tintColor: Theme.accent
        helpText: qsTr("End temporary call mix and restore previous levels")
        Accessible.name: text
        onClicked: inlineState.endCall()
    }

    ActionButton {
        objectName: "undoSceneButton"
        visible: inlineState.showsUndo
        text: qsTr("Undo")
        symbol: "arrow.uturn.backward"
        tintColor: Theme.accent
        helpText: inlineState.undoText
        Accessible.name: inlineState.undoText
        onClicked: inlineState.undo()
    }

    ActionButton {
        id: diffButton
        objectName: "sceneDiffButton"
        visible: inlineState.showsDiff
        text: qsTr("Diff")
        symbol: "list.bullet.indent"
        tintColor: Theme.caution
        helpText: inlineState.diffHelp
        Accessible.name: qsTr("View scene changes")
        onClicked: actions.showingChanges = true

        // The changes, below the button (the strip sits near the top of its window).
        KitLoader {
            id: changesPlace
            active: false
            sourceComponent: KitPopup {
                id: changesPopover
                objectName: "sceneChangesPopover"
                parent: diffButton
                Component.onCompleted: if (actions.showingChanges) open()
                Connections {
                    target: actions
                    function onShowingChangesChanged() { actions.showingChanges ? changesPopover.open() : changesPopover.close() }
                }
                x: Math.round((diffButton.width - width) / 2)
                y: diffButton.height + 2
                width: 310
                padding: 16
                topPadding: 16 + frame.arrowHeight
                closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
                onClosed: actions.showingChanges = false

                background: KitPopoverBackground {
                    id: frame
                    arrowX: changesPopover.arrowTarget(diffButton, 18)
                }
                contentItem: ColumnLayout {
                    spacing: 10
                    Text {
                        objectName: "changesTitle"
                        Layout.fillWidth: true
                        text: inlineState.changesTitle
                        textFormat: Text.PlainText
                        font: Theme.font(Theme.Headline)
                        color: Theme.primary
                        elide: Text.ElideRight
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Flickable {
                        id: changesScroll
                        objectName: "changesList"
                        Layout.fillWidth: true
                        // As tall as the lines, up to 215; longer lists scroll.
                        Layout.preferredHeight: Math.min(lines.implicitHeight, 215)
                        Layout.maximumHeight: 215
                        contentHeight: lines.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        interactive: contentHeight > height
                        Accessible.role: Accessible.List
                        Accessible.name: inlineState.changesTitle
                        ColumnLayout {
                            id: lines
                            width: changesScroll.width
                            spacing: 6
                            Repeater {
                                model: inlineState.changes
                                delegate: Text {
                                    required property string modelData
                                    Layout.fillWidth: true
                                    text: modelData
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font: Theme.font(Theme.Callout)
                                    color: Theme.primary
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }
                            }
                        }
                        // The indicator, shown while the list scrolls.
                        Rectangle {
                            visible: changesScroll.interactive
                            parent: changesScroll
                            anchors.right: parent.right
                            width: 3
                            radius: 1.5
                            color: Theme.alpha(Theme.primary, 0.3)
                            y: changesScroll.visibleArea.yPosition * changesScroll.height
                            height: changesScroll.visibleArea.heightRatio * changesScroll.height
                        }
                    }
                }
            }
        }
    }
}
