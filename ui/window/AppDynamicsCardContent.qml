import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit
import Tonlark.Window

// The balance and dynamics card's content for one application: stereo balance with a return to
// centre, the peak limiter and its ceiling, and consistent volume.
ColumnLayout {
    id: card
    objectName: "dynamicsControls"

    property QtObject model: null
    property string appId: ""
    property string appName: ""

    spacing: 12

    DynamicsState {
        id: dynamics
        objectName: "dynamicsState"
        model: card.model
        appId: card.appId
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Text {
                text: qsTr("Stereo balance")
                font: Theme.font(Theme.Callout, Font.Medium)
                color: Theme.primary
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "centredText"
                visible: dynamics.centred
                text: qsTr("Center")
                font: Theme.font(Theme.Caption)
                color: Theme.secondary
            }
            KitButton {
                id: centerButton
                objectName: "centerButton"
                visible: !dynamics.centred
                implicitWidth: centerText.implicitWidth
                implicitHeight: centerText.implicitHeight
                accessibleName: qsTr("Center")
                onActivated: dynamics.center()
                Text {
                    id: centerText
                    text: qsTr("Center")
                    font: Theme.font(Theme.Caption)
                    color: Theme.accent
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                text: qsTr("L")
                font: Theme.font(Theme.Caption2, Font.DemiBold)
                color: Theme.secondary
            }
            BipolarSlider {
                objectName: "balanceSlider"
                wheelNeedsFocus: true
                Layout.fillWidth: true
                implicitHeight: 22
                value: dynamics.balance
                minimum: -1
                maximum: 1
                step: 0.05
                label: qsTr("Stereo balance for %1").arg(card.appName)
                valueDescription: (v) => WindowFormats.balance(v)
                onMoved: dynamics.setBalance(value)
            }
            Text {
                text: qsTr("R")
                font: Theme.font(Theme.Caption2, Font.DemiBold)
                color: Theme.secondary
            }
        }
    }

    Divider { Layout.fillWidth: true }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            SmallSwitch {
                objectName: "limiterSwitch"
                Layout.fillWidth: true
                text: qsTr("Limit loud peaks")
                on: dynamics.limiterEnabled
                onFlipped: (on) => dynamics.setLimiterEnabled(on)
            }
            InfoPopoverButton {
                message: qsTr("Limits digital sample peaks after volume and EQ. It is not a calibrated headphone loudness limit.")
                accessibilityLabel: qsTr("About peak limiter")
            }
        }
        RowLayout {
            objectName: "ceilingRow"
            visible: dynamics.limiterEnabled
            Layout.fillWidth: true
            spacing: 8
            Text {
                text: qsTr("Ceiling")
                font: Theme.font(Theme.Caption)
                color: Theme.secondary
            }
            WindowSlider {
                objectName: "ceilingSlider"
                Layout.fillWidth: true
                from: -12
                to: -1
                stepSize: 1
                boundValue: dynamics.ceiling
                accessibleName: qsTr("Peak ceiling for %1").arg(card.appName)
                onChosen: (v) => dynamics.setCeiling(v)
            }
            Text {
                objectName: "ceilingText"
                Layout.preferredWidth: 56
                horizontalAlignment: Text.AlignRight
                text: dynamics.ceilingText
                font: Theme.font(Theme.Caption)
                color: Theme.secondary
            }
        }
    }

    Divider { Layout.fillWidth: true }

    RowLayout {
        Layout.fillWidth: true
        SmallSwitch {
            objectName: "levelingSwitch"
            Layout.fillWidth: true
            text: qsTr("Consistent volume")
            on: dynamics.leveling
            onFlipped: (on) => dynamics.setLeveling(on)
        }
        InfoPopoverButton {
            message: qsTr("Gently levels louder and quieter passages before your volume setting, with up to 2× gain and a peak ceiling. Can change musical dynamics. Applies only while controlled.")
            accessibilityLabel: qsTr("About consistent volume")
        }
    }
}
