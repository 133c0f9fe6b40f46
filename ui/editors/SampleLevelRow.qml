import QtQuick
import QtQuick.Layouts
import Tonlark.Kit
import Tonlark.Editors

// One level of the sample mix: its title and symbol, the fader and the level as a percentage.
RowLayout {
    id: row

    property string title
    property string symbol
    property string sliderLabel
    property real level
    property bool live: false

    signal moved(real value)

    spacing: 10

    Row {
        Layout.preferredWidth: 68
        spacing: 4
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            symbol: row.symbol
            pointSize: 10
            color: Theme.primary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            font: Theme.font(Theme.Caption, Font.Medium)
            color: Theme.primary
            Accessible.ignored: true
        }
    }
    PercentVolumeSlider {
        id: fader
        objectName: "fader"
        Layout.fillWidth: true
        value: row.level
        label: row.sliderLabel
        isLive: row.live
        isMuted: false
        controlSize: ControlSize.Small
        onValueReported: v => row.moved(v)
    }
    Text {
        objectName: "levelText"
        Layout.preferredWidth: 34
        horizontalAlignment: Text.AlignRight
        text: EditorTexts.percent(row.level)
        font: Theme.font(Theme.Caption)
        color: Theme.secondary
        Accessible.ignored: true
    }
}
