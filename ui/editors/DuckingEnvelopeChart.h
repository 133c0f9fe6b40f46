#pragma once

#include <array>

#include "core/DuckingSettings.h"
#include "ui/editors/EqualizerCurve.h"

namespace tonlark {

// The picture of one example burst of speech under ducking settings, for a canvas of `width` ×
// `height` points: speech starts 0.65 s in and lasts attack + 1.4 s; the envelope fades down over
// the attack, stays at the floor through the speech and the hold, fades back over the release and
// stays at full level for 0.55 s to the right edge. The plot is inset 28 left, 10 right, 14 at the
// top (the full-level line) and 16 at the bottom, never smaller than 1 × 1.
struct DuckingEnvelopeChart final {
    static constexpr double plotLeft = 28, rightInset = 10, plotTop = 14, bottomInset = 16;
    static constexpr double speechStart = 0.65, speechAfterAttack = 1.4, tail = 0.55;

    double width = 0, height = 0;
    double plotWidth = 1, plotHeight = 1;
    // Times in seconds: speech starts, the fade down ends, speech ends, the hold ends, the fade
    // back ends, and the chart's span.
    double t0 = 0, tA = 0, tS = 0, tH = 0, tR = 0, span = 1;
    double floorY = 0;  // the floor line
    // The speech band: 4 points beyond the plot at the top and bottom, never narrower than 2.
    double bandX = 0, bandY = 0, bandWidth = 2, bandHeight = 0;
    // The envelope line, left to right.
    std::array<CurvePoint, 6> line{};
    // The floor's level as a whole percentage, rounded once (halves away from zero); the floor
    // label and the legend both show this number.
    int floorPercent = 0;

    static DuckingEnvelopeChart make(const DuckingSettings& settings, double width, double height);

    double x(double t) const { return plotLeft + t / span * plotWidth; }
    double plotRight() const { return plotLeft + plotWidth; }
    double plotBottom() const { return plotTop + plotHeight; }
};

// The whole percentage that a fraction shows as on the ducking screens: rounded once, halves away
// from zero.
int wholePercent(double fraction);

}  // namespace tonlark
