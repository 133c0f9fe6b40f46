pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell

// The compact mixer's dense row: icon, control dot and name as a disclosure button, the small
// volume controls (or "Monitor only"), the attenuation line, and, while expanded, the
// application row's first line below.
//
// Inputs (optional): `model`, `app` ({id, name}), `expanded`; `toggle` asks the host to open
// or close the details.
Item {
    id: compactRow
    objectName: "compactRow-" + compactState.appID

    property QtObject model: null
    property var app: null
    property bool expanded: false
    signal toggle()

    readonly property AppRowState appState: compactState
    readonly property string appName: app ? app.name : ""

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 10

    AppRowState {
        id: compactState
        model: compactRow.model
        appID: compactRow.app ? compactRow.app.id : ""
        appName: compactRow.appName
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        RowLayout {
            objectName: "compactFirstLine"
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            spacing: 8

            KitButton {
                objectName: "disclosure-" + compactState.appID
                Layout.preferredWidth: 118
                Layout.fillHeight: true
                accessibleName: compactRow.expanded ? qsTr("Collapse %1 details").arg(compactRow.appName)
                                                    : qsTr("Expand %1 details").arg(compactRow.appName)
                onActivated: compactRow.toggle()
                RowLayout {
                    anchors.fill: parent
                    spacing: 6
                    AppIconGroup {
                        appState: compactState
                        side: 20
                        radius: 4.5
                        dotSide: 6
                        dotShown: true
                        dotColor: compactState.controlling ? Theme.accent : Theme.alpha(Theme.secondary, 0.45)
                        dotBorderWidth: 1
                        dotOffset: 0
                    }
                    Text {
                        objectName: "compactName"
                        Layout.fillWidth: true
                        text: compactRow.appName
                        textFormat: Text.PlainText
                        font: Theme.font(Theme.Callout, Font.Medium)
                        color: Theme.primary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }

            AppVolumeControls {
                visible: compactState.canControl
                Layout.fillWidth: true
                model: compactRow.model
                app: compactRow.app
                resolvedSource: compactState.source
                compact: true
            }

            StatusBadge {
                id: monitorBadge
                objectName: "monitorOnlyBadge"
                visible: !compactState.canControl
                text: qsTr("Monitor only")
                tone: StatusBadge.Neutral
                HoverHandler { id: monitorHover }
                HoverToolTip {
                    target: monitorHover.parent
                    text: compactState.monitorOnlyHelp
                    shown: monitorHover.hovered
                }
            }
            Item {
                visible: !compactState.canControl
                Layout.fillWidth: true
            }
        }

        AppAttenuationNotice {
            visible: compactState.controlling && implicitHeight > 0
            Layout.fillWidth: true
            model: compactRow.model
            appID: compactState.appID
        }

        KitLoader {
            objectName: "compactDetails"
            active: compactRow.expanded
            visible: active
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            sourceComponent: MixerAppRow {
                model: compactRow.model
                app: compactRow.app
                resolvedSource: compactState.source
                recentDate: null
                showsDetails: true
                detailsOnly: true
            }
        }
    }
}
