/*
 * Builds the list of colour pairs to be measured for one appearance, and supplies the WCAG
 * arithmetic for measuring them. pairs() takes colours from the kit's style functions and
 * palettes, and flattens translucent fills onto a surface with over() before they serve as
 * backgrounds. Each pair carries its own minimum, but nothing here compares a ratio with it; that
 * is left to the caller.
 */
#include "ui/kit/ThemeContrast.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/kit/ApplicationPalette.h"
#include "ui/kit/SettingsCard.h"
#include "ui/kit/StatusBadge.h"
#include "ui/kit/StudioCanvasBackground.h"
#include "ui/kit/StudioPalette.h"
#include "ui/kit/StudioPrimaryButtonStyle.h"
#include "ui/kit/StudioSecondaryButtonStyle.h"
#include "ui/kit/Theme.h"
#include "ui/kit/TonlarkSurfaceModifier.h"

namespace tonlark {

namespace {

// Undoes the sRGB transfer curve for one channel from 0 to 1: a straight segment near black, a
// power curve above it. For example, 0.5 becomes (0.555 / 1.055) ^ 2.4, about 0.214.
double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

struct Surface {
    std::string name;
    Rgba color;
};

}  // namespace

Rgba ThemeContrast::over(const Rgba& top, const Rgba& bottom) {
    const double a = top.a;
    return {top.r * a + bottom.r * (1 - a), top.g * a + bottom.g * (1 - a), top.b * a + bottom.b * (1 - a), 1};
}

double ThemeContrast::luminance(const Rgba& c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double ThemeContrast::ratio(const Rgba& foreground, const Rgba& background) {
    // luminance() ignores alpha, so a translucent foreground has to be blended with its background
    // first.
    const double f = luminance(over(foreground, background));
    const double b = luminance(background);
    // The lighter of the two goes on top, so the ratio is never below 1. White on black gives 1.05
    // / 0.05 = 21, and equal colours give 1.
    return (std::max(f, b) + 0.05) / (std::min(f, b) + 0.05);
}

std::vector<ContrastPair> ThemeContrast::pairs(const AppearanceFlags& a) {
    const bool contrast = a.increasedContrast;
    const Rgba primary = SystemColors::primary(a);
    const Rgba accent = StudioPalette::accent(a);
    const Rgba caution = StudioPalette::caution(a);
    const Rgba danger = StudioPalette::danger(a);

    // The surfaces text sits on, and the same under a hovered row's or menu item's highlight.
    std::vector<Surface> plain = {
        {"canvas", StudioCanvasBackground::style(a).base},
        {"raised surface", TonlarkSurfaceModifier::style(a, true).fill},
        {"recessed surface", TonlarkSurfaceModifier::style(a, false).fill},
    };
    // A copy, so the loop can append to it while reading `plain`, which later steps still need
    // without the hovered entries. Three surfaces become six.
    std::vector<Surface> surfaces = plain;
    for (const Surface& s : plain) surfaces.push_back({s.name + ", hovered", over(primary.at(0.07), s.color)});
    // Where the tones' texts (notices, badges, tinted buttons) are drawn: the canvas and the raised
    // surface; in increased contrast every surface is held to it.
    const std::vector<Surface> toneSurfaces =
        contrast ? plain : std::vector<Surface>{plain[0], plain[1]};

    std::vector<ContrastPair> out;
    // Appends one pair per surface, so a text on six surfaces gives six entries. The surfaces must
    // be flattened already, as their colours go straight into the pair.
    auto add = [&out](std::string what, const std::vector<Surface>& on, const Rgba& color, double minimum) {
        for (const Surface& s : on) out.push_back({what, s.name, color, s.color, minimum});
    };
    // A tone's text on its own tint: a notice's band, a badge, a tinted button.
    auto toned = [&](const std::string& tone, const Rgba& color, double minimum) {
        // Each tone surface yields two tints, and the text is added on the bare surfaces as well.
        // Two surfaces therefore give 2 + 4 = 6 pairs, and the three of increased contrast give 3
        // + 6 = 9.
        std::vector<Surface> tints;
        for (const Surface& s : toneSurfaces) {
            tints.push_back({s.name + ", " + tone + " notice", over(color.at(0.11), s.color)});
            tints.push_back({s.name + ", " + tone + " button",
                             over(StudioSecondaryButtonStyle::style(a, true, false, false, color).fill, s.color)});
        }
        add(tone + " text", toneSurfaces, color, minimum);
        add(tone + " text", tints, color, minimum);
    };

    add("primary text", surfaces, primary, text);
    add("secondary text", surfaces, SystemColors::secondary(a), text);
    toned("caution", caution, text);
    // These two badge tones are held to the text minimum in every appearance; the live, peak and
    // neutral ones follow below, for increased contrast only.
    for (const StatusBadge::Tone tone : {StatusBadge::Tone::caution, StatusBadge::Tone::saved}) {
        std::vector<Surface> badges;
        for (const Surface& s : toneSurfaces) {
            badges.push_back({s.name + ", badge", over(StatusBadge::fill(tone, a), s.color)});
        }
        add(tone == StatusBadge::Tone::caution ? "caution badge text" : "badge text", badges,
            StatusBadge::toneColor(tone, a), text);
    }
    // The widget menus, from the application's palette.
    const QPalette menus = ApplicationPalette::palette(a);
    const Rgba menu = Rgba::fromColor(menus.color(QPalette::Window));
    out.push_back({"menu text", "menu", Rgba::fromColor(menus.color(QPalette::Text)), menu, text});
    // A disabled entry may be fainter, 3:1, but is held to the full 4.5:1 in increased contrast.
    out.push_back({"menu text, disabled", "menu",
                   Rgba::fromColor(menus.color(QPalette::Disabled, QPalette::Text)), menu,
                   contrast ? text : disabledText});
    // The chosen entry is measured on the highlight colour, which replaces the menu's own
    // background behind it.
    out.push_back({"menu text, chosen", "menu, highlight", Rgba::fromColor(menus.color(QPalette::HighlightedText)),
                   Rgba::fromColor(menus.color(QPalette::Highlight)), text});
    // The pairs from here on carry minimums only in increased contrast; the other appearances make
    // no promise for them.
    if (!contrast) return out;

    add("tertiary text", surfaces, SystemColors::tertiary(a), text);
    add("accent text", surfaces, accent, text);
    toned("accent", accent, text);
    toned("danger", danger, text);
    // `plain` and `toneSurfaces` hold the same three surfaces by this point, since contrast is on.
    for (const StatusBadge::Tone tone : {StatusBadge::Tone::live, StatusBadge::Tone::peak, StatusBadge::Tone::neutral}) {
        std::vector<Surface> badges;
        for (const Surface& s : plain) badges.push_back({s.name + ", badge", over(StatusBadge::fill(tone, a), s.color)});
        const char* name = tone == StatusBadge::Tone::live   ? "live badge text"
                           : tone == StatusBadge::Tone::peak ? "peak badge text"
                                                              : "badge text";
        add(name, badges, StatusBadge::toneColor(tone, a), text);
    }
    const auto button = StudioPrimaryButtonStyle::style(a, true, false, false);
    // The fill has a top and a bottom colour, so the label is measured against both ends.
    out.push_back({"primary button label", "its fill, top", button.label, button.fillTop, text});
    out.push_back({"primary button label", "its fill, bottom", button.label, button.fillBottom, text});

    // Selected text in the fields and the diagnostic report.
    add("selected text", {{"text selection", Theme::textSelection(a)}}, Rgba::white(), text);
    // The button's own fill is laid over each surface first, and its symbol is then held to 3:1
    // rather than the 4.5:1 of text.
    for (bool muted : {false, true}) {
        const auto mute = MuteToggleButton::style(a, muted, false);
        std::vector<Surface> fills;
        for (const Surface& s : plain) fills.push_back({s.name + ", mute button", over(mute.fill, s.color)});
        add(muted ? "muted symbol" : "mute symbol", fills, mute.symbol, symbol);
    }
    return out;
}

}  // namespace tonlark
