pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Shell
import Tonlark.Window

// The equaliser card's content for one application: the curve, the preset chips, one fader per
// band and "Reset". Everything shows the stored settings and writes through the workspace.
ColumnLayout {
    id: controls
    objectName: "equalizerControls"

    property QtObject model: null
    property string appId: ""
    property string appName: ""

    spacing: 10

    EqualizerState {
        id: eq
        objectName: "equalizerState"
        model: controls.model
        appId: controls.appId
    }

    EmbeddedView {
        objectName: "equalizerCurve"
        Layout.fillWidth: true
        view: "EqualizerCurveView"
        // Given the model and the application, the curve stores its own edits.
        inputs: ({ model: controls.model, appID: controls.appId })
    }

    RowLayout {
        objectName: "presetRow"
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: eq.presetTitles
            delegate: KitButton {
                id: chip
                required property int index
                required property string modelData
                readonly property bool selected: eq.selectedPreset === index
                objectName: "presetChip" + index
                implicitWidth: chipText.implicitWidth + 16
                implicitHeight: chipText.implicitHeight + 8
                accessibleName: modelData
                accessibleCheckable: true
                accessibleChecked: selected
                onActivated: eq.applyPreset(index)
                KitBox {
                    anchors.fill: parent
                    cornerRadius: -1
                    color: chip.selected ? Theme.accent : Theme.alpha(Theme.primary, 0.06)
                }
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: chip.modelData
                    font: Theme.font(Theme.Caption2, Font.DemiBold)
                    color: chip.selected ? "white" : Theme.primary
                }
            }
        }
        Item { Layout.fillWidth: true }
        InfoPopoverButton {
            objectName: "equalizerInfoButton"
            message: qsTr("Adjust relative tone by dragging nodes on the curve or the sliders below. Automatic headroom may lower overall level. EQ applies only while control is enabled and is saved with scenes.")
            accessibilityLabel: qsTr("About Equalizer")
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        EqualizerBandRow {
            objectName: "lowBand"
            Layout.fillWidth: true
            title: qsTr("Low")
            value: eq.low
            appName: controls.appName
            onUpdate: (dB) => eq.setBand(0, dB)
        }
        EqualizerBandRow {
            objectName: "midBand"
            Layout.fillWidth: true
            title: qsTr("Mid")
            value: eq.mid
            appName: controls.appName
            onUpdate: (dB) => eq.setBand(1, dB)
        }
        EqualizerBandRow {
            objectName: "highBand"
            Layout.fillWidth: true
            title: qsTr("High")
            value: eq.high
            appName: controls.appName
            onUpdate: (dB) => eq.setBand(2, dB)
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Text {
            Layout.fillWidth: true
            text: qsTr("Drag curve nodes · double-click to flatten")
            font: Theme.font(Theme.Caption2)
            color: Theme.tertiary
            elide: Text.ElideRight
        }
        StudioSecondaryButton {
            objectName: "equalizerResetButton"
            compact: true
            text: qsTr("Reset")
            enabled: !eq.resetDisabled
            accessibleRole: Accessible.Button
            Accessible.name: text
            onClicked: eq.reset()
        }
    }
}
