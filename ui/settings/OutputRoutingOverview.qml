pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell
import Tonlark.Settings

// Where each playing application's sound goes: one card per output device with the
// applications playing to it, then "Output unconfirmed" for those playing nowhere known; each
// controllable application can be routed from its row.
ColumnLayout {
    id: overview
    objectName: "outputRoutingOverview"

    property QtObject model: null

    spacing: 12

    OutputRouting {
        id: routing
        model: overview.model
    }

    Item {
        objectName: "noPlayingApps"
        visible: routing.empty
        Layout.fillWidth: true
        implicitHeight: Math.max(220, emptyColumn.implicitHeight + 40)
        implicitWidth: emptyColumn.implicitWidth + 40

        TonlarkSurfaceModifier {
            anchors.fill: parent
            elevated: false
            cornerRadius: 13
        }
        ColumnLayout {
            id: emptyColumn
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 40)
            spacing: 8
            SymbolImage {
                Layout.alignment: Qt.AlignHCenter
                symbol: "point.3.connected.trianglepath.dotted"
                pointSize: 30
                color: Theme.secondary
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("No playing apps detected")
                font: Theme.font(Theme.Title3, Font.DemiBold)
                color: Theme.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                Layout.maximumWidth: 360
                text: qsTr("Play audio with sound discovery on to inspect destinations and route supported apps.")
                font: Theme.font(Theme.Callout)
                color: Theme.secondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Repeater {
        model: routing.cards
        delegate: SettingsCard {
            id: deviceCard
            required property var modelData
            objectName: "routeCard-" + modelData.key
            title: modelData.title
            icon: modelData.symbol

            Repeater {
                model: deviceCard.modelData.rows
                delegate: ColumnLayout {
                    id: entry
                    required property var modelData
                    required property int index
                    objectName: "routeRow-" + modelData.id
                    Layout.fillWidth: true
                    spacing: 8

                    CardDivider { visible: entry.index > 0 }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10

                        AppRowState {
                            id: rowState
                            model: overview.model
                            appID: entry.modelData.id
                            appName: entry.modelData.name
                        }
                        AppIconGroup {
                            appState: rowState
                            side: 24
                            radius: 5
                            dotShown: false
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                objectName: "appName"
                                Layout.fillWidth: true
                                text: entry.modelData.name
                                textFormat: Text.PlainText
                                font: Theme.font(Theme.Callout, Font.Medium)
                                color: Theme.primary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                objectName: "routeNote"
                                visible: entry.modelData.showsRouteNote
                                text: qsTr("Route applies once controlled")
                                font: Theme.font(Theme.Caption2)
                                color: Theme.secondary
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }

                        StatusBadge {
                            objectName: "monitorOnlyBadge"
                            visible: entry.modelData.monitorOnly
                            text: qsTr("Monitor only")
                            tone: StatusBadge.Neutral
                        }
                        KitLoader {
                            active: !entry.modelData.monitorOnly
                            visible: active
                            Layout.maximumWidth: 200
                            sourceComponent: AppRoutePicker {
                                objectName: "routePicker-" + entry.modelData.id
                                model: overview.model
                                appID: entry.modelData.id
                                showsTitle: false
                                accessibleName: qsTr("Output for %1").arg(entry.modelData.name)
                            }
                        }
                    }
                }
            }
        }
    }
}
