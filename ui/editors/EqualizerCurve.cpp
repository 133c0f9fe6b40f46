/*
 * Maps equaliser gains to points in a view and pointer positions back to gains. The geometry is
 * fixed by the size given at construction and keeps no settings, so it can be built afresh for
 * each use; replacingBand() then turns a pointer's raw gain into one a band can hold.
 */
#include "ui/editors/EqualizerCurve.h"

#include <algorithm>
#include <cmath>

namespace tonlark {

// The lower bound of 1 keeps plotHeight_ off zero, which gainForY() divides by.
EqualizerCurveGeometry::EqualizerCurveGeometry(double width, double height)
    : width_(width), height_(height), plotWidth_(std::max(1.0, width - plotLeft - rightInset)),
      plotHeight_(std::max(1.0, height - plotTop - bottomInset)) {}

double EqualizerCurveGeometry::yForGain(double dB) const { return zeroY() - (plotHeight_ / 2) * (dB / halfSpanDB); }

double EqualizerCurveGeometry::gainForY(double y) const { return (zeroY() - y) / (plotHeight_ / 2) * halfSpanDB; }

double EqualizerCurveGeometry::bandX(int band) const {
    return plotLeft + plotWidth_ * bandPositions[std::size_t(std::clamp(band, 0, 2))];
}

double EqualizerCurveGeometry::response(const EqualizerSettings& s, double t) {
    auto smooth = [](double u) { return u * u * (3 - 2 * u); };
    if (t <= 0.19) return s.low;
    // The smoothstep is level at both ends, so the pieces join without a kink: low 0, mid 6 and t
    // 0.345 give u 0.5 and 3 dB.
    if (t <= 0.5) return s.low + smooth((t - 0.19) / 0.31) * (s.mid - s.low);
    if (t <= 0.81) return s.mid + smooth((t - 0.5) / 0.31) * (s.high - s.mid);
    return s.high;
}

std::vector<CurvePoint> EqualizerCurveGeometry::curve(const EqualizerSettings& settings) const {
    std::vector<CurvePoint> points;
    points.reserve(curveSegments + 1);
    for (int i = 0; i <= curveSegments; ++i) {
        const double t = double(i) / curveSegments;
        points.push_back({plotLeft + plotWidth_ * t, yForGain(response(settings, t))});
    }
    return points;
}

CurvePoint EqualizerCurveGeometry::handle(const EqualizerSettings& settings, int band) const {
    const double gain = band == 0 ? settings.low : band == 1 ? settings.mid : settings.high;
    return {bandX(band), yForGain(gain)};
}

EqualizerSettings replacingBand(const EqualizerSettings& settings, int band, double dB) {
    double v = std::clamp(dB, EqualizerSettings::minimumDB, EqualizerSettings::maximumDB);
    // 2.75 doubles to 5.5, rounds to 6 and gives 3 dB; -0.2 becomes a negative zero, which the
    // next line replaces.
    v = std::round(v * 2) / 2;  // std::round takes halves away from zero
    if (std::fabs(v) < 0.01) v = 0;
    // std::clamp passes NaN through; the settings' own cleaning turns it into 0.
    switch (band) {
    case 0: return EqualizerSettings(v, settings.mid, settings.high);
    case 1: return EqualizerSettings(settings.low, v, settings.high);
    default: return EqualizerSettings(settings.low, settings.mid, v);
    }
}

}  // namespace tonlark
