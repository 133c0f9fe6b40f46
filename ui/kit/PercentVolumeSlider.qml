import QtQuick
import Tonlark.Kit

// The volume fader as screens place it: bind `value`, write the model back in `onMoved`.
PercentVolumeSliderControl {
    appearance: Theme.appearance
    activeFocusOnTab: true
    layoutDirection: LayoutMirroring.enabled ? Qt.RightToLeft : Qt.LeftToRight

    Accessible.role: Accessible.Slider
    Accessible.name: label

    KitFocusRing {}
}
