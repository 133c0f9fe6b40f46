/*
 * Resolves theme colours from the appearance and keeps no state, so a colour must be asked for
 * again when the appearance changes. Palette colours go through one lookup that tries the
 * increased contrast values first and then the light and dark table. The system text colours are
 * black or white at an opacity, so they blend with the surface below, while the two backgrounds
 * are opaque greys or white.
 */
#include "ui/kit/StudioPalette.h"

namespace tonlark {

namespace {

struct Entry {
    Rgba light;
    Rgba dark;
};

Entry entry(StudioPalette::Name name) {
    using N = StudioPalette::Name;
    // Leaving out a default label lets a compiler warn when a new name has no row here.
    switch (name) {
        case N::accent: return {{0.055, 0.514, 0.490}, {0.176, 0.831, 0.749}};
        case N::accentBright: return {{0.085, 0.695, 0.650}, {0.365, 0.945, 0.855}};
        case N::accentDeep: return {{0.035, 0.445, 0.430}, {0.075, 0.610, 0.565}};
        // Caution's light value is dark enough for text on white and on the canvas (4.5:1).
        case N::caution: return {{0.590, 0.305, 0.031}, {0.992, 0.686, 0.255}};
        case N::cautionFill: return {{0.840, 0.435, 0.045, 0.28}, {0.984, 0.659, 0.243, 0.34}};
        case N::danger: return {{0.855, 0.205, 0.215}, {0.985, 0.445, 0.445}};
        case N::idleFill: return {{0.46, 0.51, 0.55, 0.58}, {0.36, 0.41, 0.45, 0.72}};
        case N::idleFillEnd: return {{0.58, 0.63, 0.67, 0.74}, {0.52, 0.58, 0.63, 0.82}};
        case N::trackFill: return {{0.875, 0.895, 0.905, 0.95}, {0.075, 0.090, 0.098, 0.92}};
        // The stroke keeps its 9% opacity and flips from black to white, so it shows against
        // either scheme's track.
        case N::trackStroke: return {Rgba::black(0.09), Rgba::white(0.09)};
    }
    return {};
}

}  // namespace

Rgba StudioPalette::components(Name name, bool dark, bool increasedContrast) {
    // The text tones in increased contrast: 4.5:1 on every surface and tint they are drawn on.
    if (increasedContrast) {
        // A name without a case here leaves the switch and takes its table value. Caution's dark
        // value equals the one in the table, so increased contrast changes caution in the light
        // scheme alone.
        switch (name) {
            case Name::accent: return dark ? Rgba{0.369, 0.918, 0.831} : Rgba{0.035, 0.388, 0.369};
            case Name::caution: return dark ? Rgba{0.992, 0.686, 0.255} : Rgba{0.520, 0.270, 0.028};
            case Name::danger: return dark ? Rgba{1.0, 0.620, 0.620} : Rgba{0.610, 0.145, 0.152};
            default: break;
        }
    }
    const Entry e = entry(name);
    return dark ? e.dark : e.light;
}

std::string_view StudioPalette::nameText(Name name) {
    using N = Name;
    switch (name) {
        case N::accent: return "accent";
        case N::accentBright: return "accentBright";
        case N::accentDeep: return "accentDeep";
        case N::caution: return "caution";
        case N::cautionFill: return "cautionFill";
        case N::danger: return "danger";
        case N::idleFill: return "idleFill";
        case N::idleFillEnd: return "idleFillEnd";
        case N::trackFill: return "trackFill";
        case N::trackStroke: return "trackStroke";
    }
    // Reached for a value outside the enum; the caller gets an empty view.
    return "";
}

Rgba SystemColors::primary(const AppearanceFlags& a) {
    const double alpha = a.increasedContrast ? 1.0 : 0.85;
    return a.dark ? Rgba::white(alpha) : Rgba::black(alpha);
}

// Secondary text keeps 4.5:1 everywhere; tertiary text does too in increased contrast.
Rgba SystemColors::secondary(const AppearanceFlags& a) {
    // Normally the light scheme has the higher opacity, 0.60 against 0.55; in increased contrast
    // the dark one does, 0.78 against 0.72.
    if (a.dark) return Rgba::white(a.increasedContrast ? 0.78 : 0.55);
    return Rgba::black(a.increasedContrast ? 0.72 : 0.60);
}

Rgba SystemColors::tertiary(const AppearanceFlags& a) {
    if (a.dark) return Rgba::white(a.increasedContrast ? 0.58 : 0.25);
    return Rgba::black(a.increasedContrast ? 0.60 : 0.26);
}

Rgba SystemColors::controlBackground(const AppearanceFlags& a) {
    return a.dark ? Rgba{0.118, 0.118, 0.118} : Rgba::white();
}

Rgba SystemColors::underPageBackground(const AppearanceFlags& a) {
    return a.dark ? Rgba{0.157, 0.157, 0.157} : Rgba{0.882, 0.882, 0.882};
}

}  // namespace tonlark
