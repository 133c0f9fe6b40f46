/*
 * Holds the three drawing flags and emits one shared signal when they change. The single-flag
 * setters edit a copy and go through setFlags, where equal values end silently.
 */
#include "platform/appearance/Appearance.h"

namespace tonlark {

void Appearance::setFlags(AppearanceFlags flags) {
    if (flags == flags_) return;
    flags_ = flags;
    emit changed();
}

void Appearance::setDark(bool on) {
    auto f = flags_;
    f.dark = on;
    setFlags(f);
}

void Appearance::setIncreasedContrast(bool on) {
    auto f = flags_;
    f.increasedContrast = on;
    setFlags(f);
}

void Appearance::setReduceTransparency(bool on) {
    auto f = flags_;
    f.reduceTransparency = on;
    setFlags(f);
}

}  // namespace tonlark
