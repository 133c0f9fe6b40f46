#pragma once

#include <QColor>
#include <array>
#include <string_view>

#include "platform/appearance/Appearance.h"
#include "ui/kit/Rgba.h"

namespace tonlark {

// The theme's ten named colours. Each is a pure function of the appearance it is drawn in: a light
// and a dark value, and for `accent`, `caution` and `danger` (the colours of text) also a light and
// a dark value for increased contrast. Views read
// them through the QML singleton Theme (same names), painted items through the functions below.
class StudioPalette final {
public:
    enum class Name {
        accent,
        accentBright,
        accentDeep,
        caution,
        cautionFill,
        danger,
        idleFill,
        idleFillEnd,
        trackFill,
        trackStroke,
    };
    static constexpr std::array<Name, 10> allNames{Name::accent,      Name::accentBright, Name::accentDeep,
                                                   Name::caution,     Name::cautionFill,  Name::danger,
                                                   Name::idleFill,    Name::idleFillEnd,  Name::trackFill,
                                                   Name::trackStroke};

    // The one function every palette colour goes through. Only `accent`, `caution` and `danger` read
    // increasedContrast.
    static Rgba components(Name name, bool dark, bool increasedContrast);
    static Rgba components(Name name, const AppearanceFlags& a) {
        return components(name, a.dark, a.increasedContrast);
    }
    static QColor color(Name name, const AppearanceFlags& a) { return components(name, a).toColor(); }

    static std::string_view nameText(Name name);

    static Rgba accent(const AppearanceFlags& a) { return components(Name::accent, a); }
    static Rgba accentBright(const AppearanceFlags& a) { return components(Name::accentBright, a); }
    static Rgba accentDeep(const AppearanceFlags& a) { return components(Name::accentDeep, a); }
    static Rgba caution(const AppearanceFlags& a) { return components(Name::caution, a); }
    static Rgba cautionFill(const AppearanceFlags& a) { return components(Name::cautionFill, a); }
    static Rgba danger(const AppearanceFlags& a) { return components(Name::danger, a); }
    static Rgba idleFill(const AppearanceFlags& a) { return components(Name::idleFill, a); }
    static Rgba idleFillEnd(const AppearanceFlags& a) { return components(Name::idleFillEnd, a); }
    static Rgba trackFill(const AppearanceFlags& a) { return components(Name::trackFill, a); }
    static Rgba trackStroke(const AppearanceFlags& a) { return components(Name::trackStroke, a); }
};

// Our stand-ins for the desktop's hierarchical text colours and its two background colours that the
// surfaces fall back to; like the palette, pure functions of the appearance.
class SystemColors final {
public:
    // Text and symbols: dark text in the light scheme, light text in the dark scheme; increased
    // contrast makes each level more opaque.
    static Rgba primary(const AppearanceFlags& a);
    static Rgba secondary(const AppearanceFlags& a);
    static Rgba tertiary(const AppearanceFlags& a);
    // Opaque backgrounds for surfaces when transparency is reduced or contrast increased.
    static Rgba controlBackground(const AppearanceFlags& a);
    static Rgba underPageBackground(const AppearanceFlags& a);
};

}  // namespace tonlark
