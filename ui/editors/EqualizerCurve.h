#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/EqualizerPreset.h"
#include "core/EqualizerSettings.h"

namespace tonlark {

struct CurvePoint final {
    double x = 0, y = 0;
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

// Where the curve, its grid and its handles lie in a view of `width` × `height` points: a plot
// inset 26 on the left (the dB labels), 10 on the right, 11 at the top and 20 at the bottom (the
// band labels), never smaller than 1 × 1; ±6.5 dB spans half the plot's height around the 0 dB line.
class EqualizerCurveGeometry final {
public:
    static constexpr double plotTop = 11, plotLeft = 26, bottomInset = 20, rightInset = 10;
    static constexpr double halfSpanDB = 6.5;
    static constexpr std::array<double, 3> bandPositions{0.19, 0.5, 0.81};
    static constexpr int curveSegments = 64;

    EqualizerCurveGeometry(double width, double height);

    double width() const { return width_; }
    double height() const { return height_; }
    double plotWidth() const { return plotWidth_; }
    double plotHeight() const { return plotHeight_; }
    double zeroY() const { return plotTop + plotHeight_ / 2; }

    double yForGain(double dB) const;
    // The gain a pointer at `y` asks for (not yet clamped or quantised).
    double gainForY(double y) const;
    // Band 0 (low), 1 (mid) or 2 (high).
    double bandX(int band) const;
    // The y of the k-th of the five grid lines (k = 0 ... 4, 2 is the 0 dB line).
    double gridY(int k) const { return plotTop + plotHeight_ * k / 4; }

    // The response at horizontal fraction t of the plot: flat outside the outer bands, a
    // smoothstep between neighbouring bands, exactly each band's gain at its position.
    static double response(const EqualizerSettings& settings, double t);
    // The curve as 65 points at t = i / 64.
    std::vector<CurvePoint> curve(const EqualizerSettings& settings) const;
    // The centre of band i's handle.
    CurvePoint handle(const EqualizerSettings& settings, int band) const;

private:
    double width_, height_, plotWidth_, plotHeight_;
};

// The settings with one band replaced by `dB` clamped to ±6, rounded to the nearest 0.5 dB (halves
// away from zero) and never a negative zero; band 0 is low, 1 mid, any other high.
EqualizerSettings replacingBand(const EqualizerSettings& settings, int band, double dB);

}  // namespace tonlark
