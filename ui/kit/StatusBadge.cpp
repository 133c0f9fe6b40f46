/*
 * Turns a badge tone and the appearance into a text colour and a capsule fill, and chooses the
 * leading mark. StatusBadgeStyle holds the tone and computes the colours anew on each read.
 */
#include "ui/kit/StatusBadge.h"

#include "ui/kit/StudioPalette.h"

namespace tonlark {

Rgba StatusBadge::toneColor(Tone tone, const AppearanceFlags& a) {
    switch (tone) {
        case Tone::live: return StudioPalette::accent(a);
        case Tone::caution: return StudioPalette::caution(a);
        case Tone::peak: return StudioPalette::danger(a);
        // Saved and neutral share this text colour and differ in their fill alone.
        case Tone::saved:
        case Tone::neutral: return SystemColors::secondary(a);
    }
    return SystemColors::secondary(a);
}

Rgba StatusBadge::fill(Tone tone, const AppearanceFlags& a) {
    const bool d = a.dark;
    switch (tone) {
        case Tone::live: return StudioPalette::accent(a).at(d ? 0.18 : 0.12);
        case Tone::saved: return SystemColors::primary(a).at(d ? 0.08 : 0.055);
        case Tone::caution: return StudioPalette::caution(a).at(d ? 0.20 : 0.14);
        case Tone::peak: return StudioPalette::danger(a).at(d ? 0.22 : 0.14);
        case Tone::neutral: return SystemColors::primary(a).at(d ? 0.07 : 0.05);
    }
    return Rgba::clear();
}

StatusBadge::Leading StatusBadge::leading(bool showDot, bool hasIcon) {
    if (showDot) return Leading::dot;
    if (hasIcon) return Leading::icon;
    return Leading::none;
}

void StatusBadgeStyle::setTone(int tone) {
    // The range check relies on live being the first enumerator and neutral the last. QML passes a
    // plain int, so -1 or 5 becomes neutral.
    const auto t = tone >= int(StatusBadge::Tone::live) && tone <= int(StatusBadge::Tone::neutral)
                       ? StatusBadge::Tone(tone)
                       : StatusBadge::Tone::neutral;
    assign(tone_, t);
}

}  // namespace tonlark
