pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit
import Tonlark.Settings

// The mixer window's output settings: "Apps by output" (the routing overview) and "Master &
// devices" (the software master and the per-device mixes). It starts on the routes when the
// model asks for them first; the tab is its own and is forgotten when it closes. "Done" (or
// Return) closes it by clearing the model's flag; every card applies its changes at once.
Item {
    id: sheet
    objectName: "outputSettingsSheet"

    // The application model; untyped, as the QML tooling knows no type for it.
    property var model: null
    // 0: "Apps by output", 1: "Master & devices". Read from the model once, when made.
    property int tab: 1

    readonly property var tabs: [
        { title: qsTr("Apps by output"), symbol: "point.3.connected.trianglepath.dotted", name: "routesTab" },
        { title: qsTr("Master & devices"), symbol: "slider.horizontal.3", name: "masterTab" }
    ]

    width: 550
    height: 520
    implicitWidth: 550
    implicitHeight: 520

    Component.onCompleted: tab = (model && model.showsRoutesFirst) ? 0 : 1

    function dismiss() {
        if (model)
            model.showsOutputSettings = false
    }

    StudioCanvasBackground { anchors.fill: parent }

    Shortcut {
        objectName: "doneShortcut"
        sequences: ["Return", "Enter"]
        context: Qt.WindowShortcut
        onActivated: sheet.dismiss()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 22
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "sheetTitle"
                    text: qsTr("Output settings")
                    font: Theme.font(Theme.Title2, Font.DemiBold)
                    color: Theme.primary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    text: qsTr("Manage per-app output routes, software master, and per-device mixes.")
                    font: Theme.font(Theme.Caption)
                    color: Theme.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Item { Layout.fillWidth: true }
            StudioPrimaryButton {
                objectName: "doneButton"
                text: qsTr("Done")
                compact: true
                Accessible.name: text
                onClicked: sheet.dismiss()
            }
        }

        Item {
            objectName: "tabBar"
            Layout.fillWidth: true
            implicitHeight: tabRow.implicitHeight + 8
            TonlarkSurfaceModifier {
                anchors.fill: parent
                elevated: false
                cornerRadius: 10
            }
            RowLayout {
                id: tabRow
                anchors.fill: parent
                anchors.margins: 4
                spacing: 6
                Repeater {
                    model: sheet.tabs
                    delegate: KitButton {
                        id: tabButton
                        required property var modelData
                        required property int index
                        readonly property bool selected: sheet.tab === index
                        objectName: modelData.name
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: tabLabel.implicitHeight + 14
                        checkable: false
                        accessibleRole: Accessible.PageTab
                        Accessible.name: modelData.title
                        Accessible.selected: selected
                        onClicked: sheet.tab = index

                        background: KitBox {
                            cornerRadius: 7
                            color: tabButton.selected ? Theme.alpha(Theme.accent, 0.14) : "transparent"
                            borderColor: tabButton.selected ? Theme.alpha(Theme.accent, 0.35) : "transparent"
                            borderWidth: tabButton.selected ? 0.8 : 0
                        }
                        contentItem: Item {
                            Row {
                                id: tabLabel
                                anchors.centerIn: parent
                                spacing: 6
                                SymbolImage {
                                    anchors.verticalCenter: parent.verticalCenter
                                    symbol: tabButton.modelData.symbol
                                    pointSize: 11
                                    color: tabButton.selected ? Theme.accent : Theme.secondary
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: tabButton.modelData.title
                                    font: Theme.font(Theme.Callout, tabButton.selected ? Font.DemiBold : Font.Medium)
                                    color: tabButton.selected ? Theme.accent : Theme.secondary
                                }
                            }
                        }
                    }
                }
            }
        }

        Flickable {
            id: scroller
            objectName: "sheetContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: content.implicitHeight + 4
            boundsBehavior: Flickable.StopAtBounds

            T.ScrollBar.vertical: T.ScrollBar {
                id: scrollBar
                policy: scroller.contentHeight > scroller.height ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
                // The template leaves showing to the style: shown only while the content scrolls.
                visible: policy === T.ScrollBar.AlwaysOn
                width: 7
                contentItem: KitBox {
                    implicitWidth: 5
                    cornerRadius: -1
                    color: Theme.alpha(Theme.primary, scrollBar.pressed ? 0.4 : 0.25)
                }
            }

            KitLoader {
                id: content
                y: 2
                width: scroller.width - (scrollBar.policy === T.ScrollBar.AlwaysOn ? 12 : 0)
                sourceComponent: sheet.tab === 0 ? routesPage : masterPage
            }
        }
    }

    Component {
        id: routesPage
        OutputRoutingOverview {
            model: sheet.model
        }
    }
    Component {
        id: masterPage
        ColumnLayout {
            spacing: 14
            MasterVolumeControls { model: sheet.model }
            DeviceProfileControls { model: sheet.model }
        }
    }
}
