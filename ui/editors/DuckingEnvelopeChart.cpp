/*
 * Lays out the example envelope as plain numbers, with no drawing: times are added up first, then
 * mapped to canvas points.
 */
#include "ui/editors/DuckingEnvelopeChart.h"

#include <algorithm>
#include <cmath>

namespace tonlark {

int wholePercent(double fraction) {
    // Converting NaN or infinity to int is undefined, so such input becomes 0.
    if (!std::isfinite(fraction)) return 0;
    return int(std::round(fraction * 100));
}

DuckingEnvelopeChart DuckingEnvelopeChart::make(const DuckingSettings& settings, double width, double height) {
    DuckingEnvelopeChart c;
    c.width = width;
    c.height = height;
    c.plotWidth = std::max(1.0, width - plotLeft - rightInset);
    c.plotHeight = std::max(1.0, height - plotTop - bottomInset);
    c.t0 = speechStart;
    c.tA = c.t0 + settings.attack;
    c.tS = c.tA + speechAfterAttack;
    c.tH = c.tS + settings.hold;
    c.tR = c.tH + settings.release;
    // x() divides by span, so this must be set before the first x() call below. Attack 0.2, hold
    // 0.6 and release 1.0 give 4.4 s.
    c.span = c.tR + tail;
    const double a = std::clamp(settings.attenuation, 0.05, 1.0);
    // At height 110 the plot is 80 high, so attenuation 0.35 puts the floor at 66.
    c.floorY = plotTop + c.plotHeight * (1 - a);
    c.bandX = c.x(c.t0);
    c.bandWidth = std::max(2.0, c.x(c.tS) - c.x(c.t0));
    c.bandY = plotTop - 4;
    c.bandHeight = c.plotHeight + 8;
    c.line = {CurvePoint{plotLeft, plotTop}, CurvePoint{c.x(c.t0), plotTop}, CurvePoint{c.x(c.tA), c.floorY},
              CurvePoint{c.x(c.tH), c.floorY}, CurvePoint{c.x(c.tR), plotTop},
              CurvePoint{c.plotRight(), plotTop}};
    c.floorPercent = wholePercent(settings.attenuation);
    return c;
}

}  // namespace tonlark
