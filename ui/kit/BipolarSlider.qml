import QtQuick
import Tonlark.Kit

// The fader for a value around a neutral zero: bind `value`, write the model back in `onMoved`.
BipolarSliderControl {
    appearance: Theme.appearance
    activeFocusOnTab: true
    layoutDirection: LayoutMirroring.enabled ? Qt.RightToLeft : Qt.LeftToRight

    Accessible.role: Accessible.Slider
    Accessible.name: label

    KitFocusRing {}
}
