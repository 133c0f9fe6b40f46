import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Window

// One band of the equaliser card: its name, its fader (−6…+6 dB in half decibels) and its gain.
RowLayout {
    id: row

    property string title
    property double value: 0
    property string appName

    signal update(double dB)

    spacing: 8

    Text {
        Layout.preferredWidth: 34
        text: row.title
        font: Theme.font(Theme.Caption, Font.Medium)
        color: Theme.secondary
    }
    BipolarSlider {
        objectName: "bandSlider"
        wheelNeedsFocus: true
        Layout.fillWidth: true
        implicitHeight: 22
        value: row.value
        minimum: -6
        maximum: 6
        step: 0.5
        label: qsTr("%1 equalizer for %2").arg(row.title).arg(row.appName)
        valueDescription: (v) => WindowFormats.gain(v)
        onMoved: row.update(value)
    }
    Text {
        objectName: "bandValue"
        Layout.preferredWidth: 52
        horizontalAlignment: Text.AlignRight
        text: WindowFormats.gain(row.value)
        font: Theme.font(Theme.Caption)
        color: WindowFormats.gainIsNeutral(row.value) ? Theme.tertiary : Theme.primary
    }
}
