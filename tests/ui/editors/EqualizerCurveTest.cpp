// The equaliser curve's geometry and its drag and double-click mapping.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/editors/EqualizerCurve.h"

namespace tonlark {
namespace {

TEST(EqualizerCurve, QuantisesToHalfDecibelsWithinSixWithoutNegativeZero) {
    struct Case {
        double asked, stored;
    };
    const Case cases[] = {
        {0.24, 0},   {0.25, 0.5},  {-0.25, -0.5}, {0.004, 0}, {-0.004, 0}, {0.74, 0.5}, {0.75, 1.0},
        {-2.26, -2.5}, {5.9, 6},   {9, 6},        {-40, -6},  {NAN, 0},
    };
    for (const Case& c : cases) {
        const EqualizerSettings s = replacingBand(EqualizerSettings(1, 2, 3), 1, c.asked);
        EXPECT_EQ(s.mid, c.stored) << "asked " << c.asked;
        if (c.stored == 0) {
            EXPECT_FALSE(std::signbit(s.mid)) << "asked " << c.asked << " gave a negative zero";
        }
        EXPECT_EQ(s.low, 1);
        EXPECT_EQ(s.high, 3);
    }
    // Band 0 is low, 1 mid, anything else high.
    EXPECT_EQ(replacingBand({}, 0, 2), EqualizerSettings(2, 0, 0));
    EXPECT_EQ(replacingBand({}, 2, 2), EqualizerSettings(0, 0, 2));
    EXPECT_EQ(replacingBand({}, 7, 2), EqualizerSettings(0, 0, 2));
}

TEST(EqualizerCurve, APointerAboveAHandleAsksForTheGainAtItsHeight) {
    // A view 92 high: the plot is 61 high, so 30.5 points make 6.5 dB.
    const EqualizerCurveGeometry g(300, 92);
    ASSERT_DOUBLE_EQ(g.plotHeight(), 61);
    const EqualizerSettings flat;
    const double y0 = g.handle(flat, 1).y;
    EXPECT_DOUBLE_EQ(y0, g.zeroY());
    struct Case {
        double pointerY, stored;
    };
    const Case cases[] = {
        {y0, 0},          // a click on the centre keeps the value
        {y0 - 3, 0.5},    // 0.64 dB
        {y0 - 10, 2.0},   // 2.13 dB, still inside the handle's circle
        {y0 + 10, -2.0},
        {-50, 6},         // above the plot
        {500, -6},        // below it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replacingBand(flat, 1, g.gainForY(c.pointerY)).mid, c.stored) << "pointer at " << c.pointerY;
    }
    // At the limits the handle stays inside the plot: 6/6.5 of the half height from the zero line.
    const EqualizerSettings top(6, 6, -6);
    EXPECT_NEAR(y0 - g.handle(top, 0).y, 30.5 * 6 / 6.5, 1e-9);
    EXPECT_GT(g.handle(top, 0).y, EqualizerCurveGeometry::plotTop);
    EXPECT_LT(g.handle(top, 2).y, EqualizerCurveGeometry::plotTop + g.plotHeight());
}

TEST(EqualizerCurve, TheCurvePassesThroughEachBandAndIsFlatOutside) {
    const EqualizerCurveGeometry g(236, 92);  // a plot 200 wide
    const EqualizerSettings s(-3, 4.5, 1);
    const std::vector<CurvePoint> curve = g.curve(s);
    ASSERT_EQ(curve.size(), 65u);
    EXPECT_DOUBLE_EQ(curve.front().x, 26);
    EXPECT_DOUBLE_EQ(curve.back().x, 226);
    EXPECT_DOUBLE_EQ(curve.front().y, g.yForGain(-3));
    EXPECT_DOUBLE_EQ(curve[12].y, g.yForGain(-3));  // t = 0.1875, left of the low band
    EXPECT_DOUBLE_EQ(curve[32].y, g.yForGain(4.5));  // t = 0.5, the mid band
    EXPECT_DOUBLE_EQ(curve.back().y, g.yForGain(1));
    for (int band = 0; band < 3; ++band) {
        const double t = EqualizerCurveGeometry::bandPositions[std::size_t(band)];
        const double gain = band == 0 ? s.low : band == 1 ? s.mid : s.high;
        EXPECT_DOUBLE_EQ(EqualizerCurveGeometry::response(s, t), gain);
        EXPECT_DOUBLE_EQ(g.handle(s, band).x, 26 + 200 * t);
    }
    // Between two bands the response moves monotonically from one gain to the other.
    double previous = EqualizerCurveGeometry::response(s, 0.19);
    for (double t = 0.2; t <= 0.5; t += 0.01) {
        const double r = EqualizerCurveGeometry::response(s, t);
        EXPECT_GE(r, previous - 1e-12);
        previous = r;
    }
}

TEST(EqualizerCurve, ATinyViewStillHasAPlotOnePointWideAndHigh) {
    const EqualizerCurveGeometry g(20, 12);
    EXPECT_EQ(g.plotWidth(), 1);
    EXPECT_EQ(g.plotHeight(), 1);
    EXPECT_EQ(g.curve(EqualizerSettings(6, -6, 6)).size(), 65u);
    EXPECT_TRUE(std::isfinite(g.gainForY(0)));
}

TEST(EqualizerCurve, DraggingTheBandsOntoAPresetsValuesSelectsIt) {
    // Dragging the bands one by one onto the voice preset's values selects it.
    const EqualizerCurveGeometry g(300, 92);
    EqualizerSettings s;
    s = replacingBand(s, 0, g.gainForY(g.yForGain(-2.6)));
    s = replacingBand(s, 1, g.gainForY(g.yForGain(2.4)));
    s = replacingBand(s, 2, g.gainForY(g.yForGain(1.7)));
    EXPECT_EQ(EqualizerPresets::matching(s), EqualizerPreset::voice);
}

}  // namespace
}  // namespace tonlark
