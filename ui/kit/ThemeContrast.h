#pragma once

#include <string>
#include <vector>

#include "platform/appearance/Appearance.h"
#include "ui/kit/Rgba.h"

namespace tonlark {

// One colour of the theme as it is drawn on one surface, and the least contrast it must keep.
struct ContrastPair {
    std::string foreground;  // what is drawn: "secondary text", "muted symbol"
    std::string background;  // on what: "recessed surface, hovered"
    Rgba foregroundColor;
    Rgba backgroundColor;  // opaque
    double minimum = 1;
};

// The theme's text and symbol colours on the surfaces they are drawn on, measured as WCAG 2
// contrast ratios. In the increased-contrast appearances every text keeps 4.5:1 and every symbol
// 3:1; in the others the primary, secondary and caution texts keep 4.5:1, and a disabled menu
// entry 3:1.
class ThemeContrast final {
public:
    static constexpr double text = 4.5;
    static constexpr double symbol = 3.0;
    static constexpr double disabledText = 3.0;

    // `top` laid over the opaque `bottom`.
    static Rgba over(const Rgba& top, const Rgba& bottom);
    // The relative luminance of an opaque sRGB colour.
    static double luminance(const Rgba& color);
    // The contrast of `foreground` (of any opacity) drawn on the opaque `background`, 1 to 21.
    static double ratio(const Rgba& foreground, const Rgba& background);

    // Every pair the theme draws in an appearance, with its minimum.
    static std::vector<ContrastPair> pairs(const AppearanceFlags& a);
};

}  // namespace tonlark
