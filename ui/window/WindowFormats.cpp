/*
 * Keeps no formatting rules itself, so changing the text functions in `EqualizerState` or
 * `DynamicsState` changes these results too.
 */
#include "ui/window/WindowFormats.h"

#include "ui/window/AppInspectorState.h"

namespace tonlark {

QString WindowFormats::gain(double dB) const { return EqualizerState::gainText(dB); }
bool WindowFormats::gainIsNeutral(double dB) const { return EqualizerState::gainIsNeutral(dB); }
QString WindowFormats::balance(double balance) const { return DynamicsState::balanceDescription(balance); }

}  // namespace tonlark
