pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Qt.labs.platform as Platform
import Tonlark.Kit
import Tonlark.Shell
import Tonlark.Editors

// One saved scene: its preset's icon, name, counts and state badge, its keycaps, an actions menu,
// its levels, the call-mix button of a Calls scene and Apply. It only reports what the user
// chose; the scenes page decides what each action does.
Item {
    id: card
    objectName: "sceneCard"

    // A card value of SceneEditorModel.scenes.
    required property var scene

    signal apply()
    signal toggleCallMix()
    signal rename()
    signal overwrite()
    signal remove()

    readonly property bool isActive: scene.isActive
    readonly property bool isModified: scene.isModified
    readonly property bool isCallMixActive: scene.isCallMixActive

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 28
    Accessible.role: Accessible.Grouping
    Accessible.name: scene.name

    TonlarkSurfaceModifier { anchors.fill: parent; elevated: true; cornerRadius: 13 }

    KitBox {
        objectName: "activeBorder"
        visible: card.isActive
        anchors.fill: parent
        cornerRadius: 13
        color: "transparent"
        borderWidth: 1.25
        borderColor: Theme.alpha(card.isModified ? Theme.caution : Theme.accent, Theme.dark ? 0.55 : 0.42)
    }

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 12

        RowLayout {
            objectName: "titleRow"
            Layout.fillWidth: true
            spacing: 10

            Item {
                objectName: "presetTile"
                Layout.alignment: Qt.AlignTop
                implicitWidth: 30
                implicitHeight: 30
                Accessible.ignored: true
                KitBox {
                    anchors.fill: parent
                    cornerRadius: 8
                    color: card.isActive ? Theme.accent : Theme.alpha(Theme.accent, 0.13)
                }
                SymbolImage {
                    objectName: "presetSymbol"
                    anchors.centerIn: parent
                    symbol: card.scene.symbol
                    pointSize: 14
                    color: card.isActive ? "white" : Theme.accent
                }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.maximumWidth: Math.ceil(implicitWidth)
                spacing: 3
                RowLayout {
                    spacing: 6
                    Layout.fillWidth: true
                    Text {
                        objectName: "sceneName"
                        Layout.fillWidth: true
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                        text: card.scene.name
                        textFormat: Text.PlainText
                        font: Theme.font(Theme.Headline)
                        color: Theme.primary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    StatusBadge {
                        objectName: "stateBadge"
                        visible: card.scene.badge !== SceneEditorModel.NoBadge
                        text: card.scene.badge === SceneEditorModel.CallActiveBadge ? qsTr("Call active")
                              : card.scene.badge === SceneEditorModel.ModifiedBadge ? qsTr("Modified")
                              : qsTr("Current")
                        icon: card.scene.badge === SceneEditorModel.CallActiveBadge ? "phone.fill" : ""
                        showDot: card.scene.badge !== SceneEditorModel.CallActiveBadge
                        tone: card.scene.badge === SceneEditorModel.ModifiedBadge ? StatusBadge.Caution : StatusBadge.Live
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Text {
                    objectName: "sceneCounts"
                    text: qsTr("%1 apps · %2 groups").arg(card.scene.apps).arg(card.scene.groups)
                    font: Theme.font(Theme.Caption)
                    color: Theme.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 4
            }

            EmbeddedView {
                objectName: "sceneKeycaps"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                Layout.preferredWidth: implicitWidth
                Layout.preferredHeight: implicitHeight
                visible: card.scene.shortcut !== null
                active: card.scene.shortcut !== null
                view: "ShortcutKeycapView"
                inputs: ({ chord: card.scene.shortcut })
            }

            KitButton {
                id: actionsButton
                objectName: "sceneActionsButton"
                Layout.alignment: Qt.AlignTop
                implicitWidth: 24
                implicitHeight: 24
                accessibleName: qsTr("Actions for %1").arg(card.scene.name)
                accessibleRole: Accessible.ButtonMenu
                onActivated: card.openActions()
                KitBox {
                    anchors.fill: parent
                    cornerRadius: 6
                    color: Theme.alpha(Theme.primary, actionsButton.hovered ? 0.08 : 0)
                }
                SymbolImage {
                    anchors.centerIn: parent
                    symbol: "ellipsis"
                    pointSize: 12
                    color: Theme.secondary
                }
            }
        }

        SceneMixFingerprint {
            Layout.fillWidth: true
            summary: card.scene.fingerprint
            highlighted: card.isActive
        }

        RowLayout {
            objectName: "buttonRow"
            Layout.fillWidth: true
            spacing: 8
            StudioSecondaryButton {
                objectName: "callMixButton"
                visible: card.scene.showsCallMixButton
                compact: true
                tintColor: card.isCallMixActive ? Theme.caution : Theme.accent
                text: card.isCallMixActive ? qsTr("End call mix") : qsTr("Start call mix")
                accessibleRole: Accessible.Button
                Accessible.name: text
                onClicked: card.toggleCallMix()
            }
            Item { Layout.fillWidth: true }
            StudioSecondaryButton {
                objectName: "applyButton"
                compact: true
                text: qsTr("Apply")
                accessibleRole: Accessible.Button
                Accessible.name: qsTr("Apply %1").arg(card.scene.name)
                onClicked: card.apply()
            }
        }
    }

    // The actions menu, made on first use (a platform menu needs the widgets' application object).
    property Platform.Menu menu: null
    function openActions() {
        if (!menu)
            menu = menuComponent.createObject(card)
        menu.open(actionsButton)
    }
    Component {
        id: menuComponent
        Platform.Menu {
            objectName: "sceneActionsMenu"
            Platform.MenuItem {
                objectName: "renameItem"
                text: qsTr("Rename…")
                icon.source: Symbol.source("pencil", Theme.primary)
                onTriggered: card.rename()
            }
            Platform.MenuItem {
                objectName: "overwriteItem"
                text: qsTr("Update with current mix…")
                icon.source: Symbol.source("arrow.triangle.2.circlepath", Theme.primary)
                onTriggered: card.overwrite()
            }
            Platform.MenuSeparator {}
            Platform.MenuItem {
                objectName: "deleteItem"
                text: qsTr("Delete scene…")
                icon.source: Symbol.source("trash", Theme.danger)
                onTriggered: card.remove()
            }
        }
    }
}
