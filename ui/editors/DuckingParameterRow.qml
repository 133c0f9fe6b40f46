import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tonlark.Kit

// One titled slider of the ducking editor: the title, the value's text, and a continuous slider
// that reports every value it takes, also while dragging.
ColumnLayout {
    id: row

    property string title
    property real value
    property real from: 0
    property real to: 1
    property string label

    signal change(real value)

    spacing: 3

    RowLayout {
        Layout.fillWidth: true
        Text {
            objectName: "parameterTitle"
            text: row.title
            font: Theme.font(Theme.Callout)
            color: Theme.primary
            Accessible.ignored: true
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "parameterValue"
            text: row.label
            textFormat: Text.PlainText
            font: Theme.font(Theme.Caption, Font.Medium)
            color: Theme.secondary
            Accessible.ignored: true
        }
    }

    T.Slider {
        id: slider
        objectName: "parameterSlider"
        Layout.fillWidth: true
        implicitHeight: 18
        from: row.from
        to: row.to
        value: row.value
        stepSize: 0
        live: true
        Accessible.role: Accessible.Slider
        Accessible.name: row.title
        onMoved: row.change(slider.value)

        background: Item {
            KitBox {
                x: 0
                y: (slider.height - height) / 2
                width: slider.width
                height: 4
                cornerRadius: -1
                color: Theme.alpha(Theme.primary, 0.12)
            }
            KitBox {
                x: 0
                y: (slider.height - height) / 2
                width: slider.visualPosition * slider.width
                height: 4
                cornerRadius: -1
                color: Theme.accent
            }
        }
        handle: KitBox {
            x: slider.visualPosition * (slider.width - width)
            y: (slider.height - height) / 2
            width: 14
            height: 14
            cornerRadius: -1
            color: "white"
            borderColor: Theme.alpha("black", 0.18)
            borderWidth: 0.5
        }
    }
}
