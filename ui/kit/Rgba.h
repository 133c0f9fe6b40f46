#pragma once

#include <QColor>

namespace tonlark {

// A colour as the theme states it: sRGB components and alpha, each 0…1, kept exactly as written so
// tables can be compared without the rounding of QColor's 16-bit channels.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;

    // The same colour with its alpha multiplied by `opacity` ("colour at 0.12").
    constexpr Rgba at(double opacity) const { return {r, g, b, a * opacity}; }

    QColor toColor() const { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
    static Rgba fromColor(const QColor& c) { return {c.redF(), c.greenF(), c.blueF(), c.alphaF()}; }

    friend constexpr bool operator==(const Rgba&, const Rgba&) = default;

    static constexpr Rgba white(double alpha = 1) { return {1, 1, 1, alpha}; }
    static constexpr Rgba black(double alpha = 1) { return {0, 0, 0, alpha}; }
    static constexpr Rgba clear() { return {0, 0, 0, 0}; }
};

}  // namespace tonlark
