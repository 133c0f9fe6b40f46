import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell
import Tonlark.Window

// The inspector's body for one application: identity, live-control state and action, then the
// cards of its saved settings (or, without a stable identity, a note saying why there are none).
ColumnLayout {
    id: control
    objectName: "appMixControl"

    property QtObject model: null
    property string appId: ""
    property string appName: ""
    property bool showsSecondaryCards: true

    spacing: 14

    AppInspectorState {
        id: inspector
        objectName: "inspectorState"
        model: control.model
        appId: control.appId
        appName: control.appName
    }

    // Identity.
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Item {
            implicitWidth: 38
            implicitHeight: 38
            Accessible.ignored: true
            Image {
                anchors.fill: parent
                visible: inspector.iconSource !== ""
                source: inspector.iconSource
                sourceSize.width: 76
                sourceSize.height: 76
                smooth: true
                mipmap: true
            }
            KitBox {
                visible: inspector.iconSource === ""
                anchors.fill: parent
                cornerRadius: 9
                color: Theme.alpha(Theme.primary, 0.06)
                SymbolImage {
                    anchors.centerIn: parent
                    symbol: "app"
                    pointSize: 18
                    color: Theme.secondary
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            TextEdit {
                objectName: "inspectorAppName"
                Layout.fillWidth: true
                text: control.appName
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: Theme.font(Theme.Title3, Font.DemiBold)
                color: Theme.primary
                selectionColor: Theme.alpha(Theme.accent, 0.4)
                selectedTextColor: Theme.primary
                clip: true
                // At most two lines.
                Layout.maximumHeight: Math.ceil(fontInfo.height * 2 + 2)
                FontMetrics { id: fontInfo; font: Theme.font(Theme.Title3, Font.DemiBold) }
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            RowLayout {
                spacing: 6
                StatusBadge {
                    objectName: "liveStateBadge"
                    text: inspector.badgeText
                    tone: inspector.badgeTone
                    showDot: inspector.badgeDot
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Item { Layout.minimumWidth: 4 }
    }

    // The live-control action.
    RowLayout {
        objectName: "controlRow"
        visible: inspector.showsControlRow
        Layout.fillWidth: true
        spacing: 8
        StudioSecondaryButton {
            objectName: "releaseControlButton"
            visible: inspector.controlling
            Layout.fillWidth: true
            compact: true
            text: qsTr("Release control")
            accessibleRole: Accessible.Button
            Accessible.name: text
            onClicked: inspector.releaseControl()
        }
        StudioPrimaryButton {
            objectName: "enableControlButton"
            visible: !inspector.controlling
            enabled: inspector.canEnableControl
            Layout.fillWidth: true
            compact: true
            text: qsTr("Enable live control")
            accessibleRole: Accessible.Button
            Accessible.name: text
            onClicked: inspector.enableControl()
        }
    }

    // The cards, for an application with a stable identity.
    SettingsCard {
        objectName: "equalizerCard"
        visible: inspector.stableIdentity
        title: qsTr("Equalizer")
        icon: "slider.vertical.3"
        EqualizerControls {
            Layout.fillWidth: true
            model: control.model
            appId: control.appId
            appName: control.appName
        }
    }
    SettingsCard {
        objectName: "routingCard"
        visible: inspector.stableIdentity && control.showsSecondaryCards
        title: qsTr("Routing & preferences")
        icon: "arrow.triangle.branch"
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            GroupPicker {
                Layout.fillWidth: true
                inspector: inspector
            }
            EmbeddedView {
                objectName: "appListeningControls"
                Layout.fillWidth: true
                view: "AppListeningControls"
                inputs: ({ model: control.model, app: { id: control.appId, name: control.appName } })
            }
        }
    }
    SettingsCard {
        objectName: "dynamicsCard"
        visible: inspector.stableIdentity && control.showsSecondaryCards
        title: qsTr("Balance & dynamics")
        icon: "waveform.path.ecg"
        AppDynamicsCardContent {
            Layout.fillWidth: true
            model: control.model
            appId: control.appId
            appName: control.appName
        }
    }
    SettingsCard {
        objectName: "stableIdentityNotice"
        visible: !inspector.stableIdentity
        Text {
            Layout.fillWidth: true
            text: qsTr("Preferences are available for apps with a stable identity. Use the mixer for this source’s current controls.")
            font: Theme.font(Theme.Callout)
            color: Theme.secondary
            wrapMode: Text.Wrap
        }
    }
}
