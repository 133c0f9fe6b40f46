import QtQuick
import Tonlark.Kit

// The segmented level meter beside an audio source (see the C++ ActivityMeterView for the rules):
// `fraction` 0…1, `highPeak`, `dimmed`, `compact`. One accessible element.
ActivityMeterPainter {
    id: root

    Accessible.role: Accessible.Indicator
    Accessible.name: root.accessibilityLabel
    Accessible.description: root.accessibilityValue
}
