pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Qt.labs.platform as Platform
import Tonlark.Kit
import Tonlark.Shell

// One application wherever the program lists applications: icon with the control dot, name,
// state, solo and peak badges, the time since it was heard, the level meter, the Control (or
// information) button and the actions menu; below, the volume controls and the line that says
// why it is quieter. Clicking the row opens the mixer window on the application.
//
// Inputs (all optional, so any screen can host it): `model` (the AppModel), `app` ({id, name}),
// `resolvedSource` (the live row when the host has it), `recentDate` (a date or seconds since
// 1970: shows "· … ago"), `showsDetails`, `detailsOnly` (only the first line).
Item {
    id: row
    objectName: "appRow-" + rowState.appID

    property QtObject model: null
    property var app: null
    property QtObject resolvedSource: null
    property var recentDate: null
    property bool showsDetails: false
    property bool detailsOnly: false

    readonly property AppRowState appState: rowState
    readonly property string appName: app ? app.name : ""

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 20
    opacity: rowState.rowOpacity

    Accessible.role: Accessible.Grouping
    Accessible.name: appName

    AppRowState {
        id: rowState
        model: row.model
        appID: row.app ? row.app.id : ""
        appName: row.appName
        resolvedSource: row.resolvedSource
        recentDate: row.recentDate
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        RowLayout {
            objectName: "rowFirstLine"
            Layout.fillWidth: true
            spacing: 8

            KitButton {
                id: mainButton
                objectName: "app-details-" + rowState.appID
                Layout.fillWidth: true
                implicitHeight: mainLine.implicitHeight
                accessibleName: qsTr("Details for %1").arg(row.appName)
                Accessible.description: rowState.accessibleValue
                onActivated: rowState.openDetails()

                RowLayout {
                    id: mainLine
                    anchors.fill: parent
                    spacing: 8

                    AppIconGroup {
                        appState: rowState
                        side: 24
                        radius: 5.5
                        dotSide: 7.5
                        dotShown: rowState.controlling
                        dotColor: Theme.accentBright
                        dotBorderWidth: 1.25
                        dotOffset: 2
                    }

                    RowLayout {
                        objectName: "nameLine"
                        Layout.fillWidth: true
                        spacing: 6

                        Text {
                            id: nameText
                            objectName: "appName"
                            Layout.fillWidth: true
                            Layout.preferredWidth: Math.ceil(implicitWidth)
                            Layout.maximumWidth: Math.ceil(implicitWidth)
                            text: row.appName
                            textFormat: Text.PlainText
                            font: Theme.font(Theme.Callout, Font.DemiBold)
                            color: Theme.primary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            HoverHandler { id: nameHover }
                            HoverToolTip {
                                target: nameHover.parent
                                text: rowState.nameHelp
                                shown: nameHover.hovered
                            }
                        }
                        StatusBadge {
                            objectName: "rowStateBadge"
                            visible: rowState.badgeText !== ""
                            text: rowState.badgeText
                            tone: rowState.badgeTone
                        }
                        StatusBadge {
                            objectName: "soloBadge"
                            visible: rowState.soloed
                            text: qsTr("Solo")
                            icon: "headphones"
                            tone: StatusBadge.Caution
                        }
                        StatusBadge {
                            id: peakBadge
                            objectName: "peakBadge"
                            visible: rowState.peaking
                            text: qsTr("Peak")
                            icon: "exclamationmark.triangle.fill"
                            tone: StatusBadge.Peak
                            HoverHandler { id: peakHover }
                            HoverToolTip {
                                target: peakHover.parent
                                text: qsTr("Incoming audio reached near full scale before Tonlark volume. This is not proof of clipping.")
                                shown: peakHover.hovered
                            }
                        }
                        Text {
                            objectName: "recentText"
                            visible: text !== ""
                            text: rowState.recentText
                            textFormat: Text.PlainText
                            font: Theme.font(Theme.Caption2)
                            color: Theme.tertiary
                            maximumLineCount: 1
                        }
                        Item { Layout.fillWidth: true; Layout.minimumWidth: 4; Layout.preferredWidth: 4 }
                    }
                }
            }

            // The row's level meter: repaints only through its own properties.
            ActivityMeterView {
                id: meter
                objectName: "rowMeter"
                visible: rowState.showsMeter
                fraction: rowState.meterFraction
                highPeak: rowState.peaking
                dimmed: rowState.dimmed
                compact: false
                HoverHandler { id: meterHover }
                HoverToolTip {
                    target: meterHover.parent
                    text: qsTr("Incoming audio activity, before volume and mute")
                    shown: meterHover.hovered
                }
            }

            StudioPrimaryButton {
                id: primaryControl
                objectName: visible ? "enable-control-" + rowState.appID : ""
                visible: rowState.controlSlot === AppRowState.ControlButton && rowState.primaryControl
                compact: true
                text: qsTr("Control")
                accessibleName: qsTr("Enable control for %1").arg(row.appName)
                helpText: rowState.helpText
                onClicked: rowState.enableControl()
            }
            StudioSecondaryButton {
                id: secondaryControl
                objectName: visible ? "enable-control-" + rowState.appID : ""
                visible: rowState.controlSlot === AppRowState.ControlButton && !rowState.primaryControl
                enabled: rowState.controlEnabled
                compact: true
                text: qsTr("Control")
                accessibleName: qsTr("Enable control for %1").arg(row.appName)
                helpText: rowState.helpText
                onClicked: rowState.enableControl()
            }
            InfoPopoverButton {
                objectName: "infoButton"
                visible: rowState.controlSlot === AppRowState.InfoButton
                message: qsTranslate("AppRowState", rowState.helpText)
                accessibilityLabel: qsTr("About %1").arg(row.appName)
            }

            KitButton {
                id: actionsButton
                objectName: "actionsButton"
                implicitWidth: 22
                implicitHeight: 22
                accessibleName: qsTr("Actions for %1").arg(row.appName)
                accessibleRole: Accessible.ButtonMenu
                onActivated: row.openActions()
                SymbolImage {
                    anchors.centerIn: parent
                    symbol: "ellipsis"
                    pointSize: 12
                    color: Theme.secondary
                }
            }
        }

        AppVolumeControls {
            objectName: "rowVolumeControls"
            visible: !rowState.monitorOnly && !row.detailsOnly
            Layout.fillWidth: true
            model: row.model
            app: row.app
            resolvedSource: rowState.source
            compact: false
        }

        AppAttenuationNotice {
            visible: rowState.controlling && !row.detailsOnly && implicitHeight > 0
            Layout.fillWidth: true
            model: row.model
            appID: rowState.appID
        }
    }

    // The actions menu, a menu of the desktop's own (it may reach past the panel), made on
    // first use: a platform menu needs the widgets' application object.
    property Platform.Menu actionsMenu: null

    function openActions() {
        if (!actionsMenu)
            actionsMenu = actionsMenuComponent.createObject(row)
        actionsMenu.open(actionsButton)
    }

    Component {
        id: actionsMenuComponent
        AppActionsMenu { appState: rowState }
    }
}
