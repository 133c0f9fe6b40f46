/*
 * Gathers the fader colours for a set of appearance flags from two sources, the studio palette for
 * fills and strokes and the system colours for labels. The theme swaps its single change
 * connection when pointed at another appearance.
 */
#include "ui/kit/FaderPalette.h"

#include "ui/kit/StudioPalette.h"

namespace tonlark::fader {

FaderColors paletteColors(const AppearanceFlags& a) {
    using N = StudioPalette::Name;
    FaderColors c;
    c.accent = StudioPalette::color(N::accent, a);
    c.accentBright = StudioPalette::color(N::accentBright, a);
    c.accentDeep = StudioPalette::color(N::accentDeep, a);
    c.caution = StudioPalette::color(N::caution, a);
    c.cautionFill = StudioPalette::color(N::cautionFill, a);
    c.idleFill = StudioPalette::color(N::idleFill, a);
    c.idleFillEnd = StudioPalette::color(N::idleFillEnd, a);
    c.trackFill = StudioPalette::color(N::trackFill, a);
    c.trackStroke = StudioPalette::color(N::trackStroke, a);
    c.label = SystemColors::primary(a).toColor();
    c.tertiaryLabel = SystemColors::tertiary(a).toColor();
    return c;
}

// The new appearance is stored before the repaint, so `colors()` already answers for it. Setting
// the same one again, or null while none is held, neither repaints nor reconnects.
bool FaderTheme::set(Appearance* a, QObject* context, std::function<void()> repaint) {
    if (a == appearance_) return false;
    QObject::disconnect(connection_);
    appearance_ = a;
    if (a) connection_ = QObject::connect(a, &Appearance::changed, context, repaint);
    repaint();
    return true;
}

}  // namespace tonlark::fader
