/*
 * Checks a segmented level meter at three depths. Static functions for geometry, lit segments,
 * colours and spoken text are first compared with literal numbers. Their results then serve as the
 * expected values for a meter painted straight into an image. Last, meters built from QML in a
 * test scene are checked for size, text and on-screen pixels, with the same painting routine as
 * the reference.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/ui/kit/KitTesting.h"
#include "ui/kit/ActivityMeterView.h"
#include "ui/kit/StudioPalette.h"

namespace tonlark {
namespace {

using test::colorNear;
using test::on;

const AppearanceFlags light{}, dark{true};

// Asks isLit about each index in ascending order, so a whole pattern can be compared with one
// expected list and a gap or a stray segment shows in the failure.
std::vector<int> litSegments(int n, double fraction, bool highPeak) {
    std::vector<int> lit;
    for (int i = 0; i < n; ++i) {
        if (ActivityMeterView::isLit(i, n, fraction, highPeak)) lit.push_back(i);
    }
    return lit;
}

// Both ends are included: range(0, 7) gives eight indices. An upper end below the lower one gives
// an empty list.
std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

TEST(ActivityMeterView, GeometryOfBothVariants) {
    for (bool compact : {true, false}) {
        const auto g = ActivityMeterView::geometry(compact);
        // The last segment has no gap after it, so the pitch counts one time less than the
        // segments. The products are floating point, hence a tolerance instead of equality.
        EXPECT_NEAR(g.area.width(), (g.segments - 1) * g.pitch + g.segmentWidth, 1e-9);
        EXPECT_NEAR(g.outer.width(), g.area.width() + 2 * g.paddingH, 1e-9);
        EXPECT_NEAR(g.outer.height(), g.area.height() + 2 * g.paddingV, 1e-9);
    }
    const auto c = ActivityMeterView::geometry(true), r = ActivityMeterView::geometry(false);
    EXPECT_EQ(c.segments, 10);
    EXPECT_EQ(r.segments, 16);
    EXPECT_EQ(c.outer, QSizeF(43.5, 14));
    EXPECT_EQ(r.outer, QSizeF(75.6, 19));
    EXPECT_EQ(c.wellRadius, 4);
    EXPECT_EQ(r.wellRadius, 5.5);
}

TEST(ActivityMeterView, SegmentsLitByFractionAndPeak) {
    struct Case {
        int n;
        double fraction;
        bool highPeak;
        std::vector<int> lit;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected sets follow i / n < fraction, with the last segment added by a high peak. For
    // 10 segments at 0.35, 3 / 10 is below and 4 / 10 is not, so 0 to 3 light and the peak adds 9.
    // Comparisons with NaN are false, so it lights nothing. Any level above zero, even 0.0001,
    // lights segment 0, and levels above 1 light the full row.
    const Case cases[] = {
        {16, 0, false, {}},
        {16, 0, true, {15}},
        {16, 1, false, range(0, 15)},
        {16, 7.5, false, range(0, 15)},
        {16, 0.5, false, range(0, 7)},  // 8 / 16 is not below 0.5
        {16, 0.51, false, range(0, 8)},
        {16, -0.3, false, {}},
        {16, nan, false, {}},
        {10, 0.35, true, {0, 1, 2, 3, 9}},
        {10, 0.0001, false, {0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(litSegments(c.n, c.fraction, c.highPeak), c.lit) << c.n << " segments at " << c.fraction;
    }
}

TEST(ActivityMeterView, BandsRunFromTealThroughAmberToRed) {
    for (const AppearanceFlags a : {light, dark}) {
        const Rgba accent = StudioPalette::accent(a), bright = StudioPalette::accentBright(a),
                   caution = StudioPalette::caution(a), danger = StudioPalette::danger(a);
        // A fraction of 1 lights the whole row without a peak or dimming, so the colour depends on
        // the index and the segment count alone.
        auto band = [&](int n) {
            std::vector<Rgba> v;
            for (int i = 0; i < n; ++i) v.push_back(ActivityMeterView::segmentColor(a, i, n, 1, false, false));
            return v;
        };
        std::vector<Rgba> sixteen;
        // Sixteen segments split into 7, 4, 3 and 2.
        for (int i = 0; i < 16; ++i) sixteen.push_back(i <= 6 ? accent : i <= 10 ? bright : i <= 13 ? caution : danger);
        EXPECT_EQ(band(16), sixteen);
        std::vector<Rgba> ten;
        // Ten segments split into 4, 3, 1 and 2. Caution shrinks from three segments to one while
        // danger keeps two, so the bands of one variant can't be had by scaling the other's
        // counts.
        for (int i = 0; i < 10; ++i) ten.push_back(i <= 3 ? accent : i <= 6 ? bright : i == 7 ? caution : danger);
        EXPECT_EQ(band(10), ten);
    }
}

TEST(ActivityMeterView, PeakDimmingAndUnlitColours) {
    const Rgba danger = StudioPalette::danger(dark);
    // At level 0 the peak alone lights the last segment, in the full danger colour. Dimming keeps
    // the hue and lowers the opacity to 0.38, for the peak and for ordinary lit segments alike.
    EXPECT_EQ(ActivityMeterView::segmentColor(dark, 15, 16, 0, true, false), danger);
    EXPECT_EQ(ActivityMeterView::segmentColor(dark, 15, 16, 0, true, true), danger.at(0.38));
    EXPECT_EQ(ActivityMeterView::segmentColor(dark, 0, 16, 0.5, false, true), StudioPalette::accent(dark).at(0.38));
    // Unlit segments: faint white in the dark, faint black in the light; contrast only makes them firmer.
    EXPECT_EQ(ActivityMeterView::segmentColor(dark, 3, 16, 0, false, false), Rgba::white(0.10));
    EXPECT_EQ(ActivityMeterView::segmentColor(light, 3, 16, 0, false, false), Rgba::black(0.10));
    // The second flag is increased contrast. It raises the opacity from 0.10 to 0.16 in the dark
    // and to 0.18 in the light, so the two schemes need separate numbers.
    EXPECT_EQ(ActivityMeterView::segmentColor({true, true}, 3, 16, 0, false, false), Rgba::white(0.16));
    EXPECT_EQ(ActivityMeterView::segmentColor({false, true}, 3, 16, 0, false, false), Rgba::black(0.18));
    EXPECT_EQ(ActivityMeterView::segmentColor({false, true}, 3, 16, 1, false, false), StudioPalette::accent({false, true}));
    const auto wellDark = ActivityMeterView::well(dark), wellLight = ActivityMeterView::well(light);
    // The extra parentheses stop the macro from splitting the braced colour at its commas.
    EXPECT_EQ(wellDark.fill, (Rgba{0.064, 0.076, 0.084}));
    EXPECT_EQ(wellLight.fill, (Rgba{0.906, 0.924, 0.933}));
    EXPECT_EQ(wellDark.border, SystemColors::primary(dark).at(0.08));
    EXPECT_EQ(wellLight.border, SystemColors::primary(light).at(0.09));
    EXPECT_EQ(wellLight.borderWidth, 0.65);
}

TEST(ActivityMeterView, AccessibilityValueTruncatesWithoutClamping) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // The percentage is cut toward zero, not rounded: 0.999 gives 99 and -0.257 gives -25. A
    // result between -1 and 0 must read as 0 with no minus sign. NaN and infinity have no usable
    // percentage and also read as 0.
    const std::pair<double, const char*> cases[] = {
        {0.5, "50 percent of meter range"},   {0.999, "99 percent of meter range"},
        {1.25, "125 percent of meter range"}, {-0.257, "-25 percent of meter range"},
        {-0.001, "0 percent of meter range"}, {nan, "0 percent of meter range"},
        {inf, "0 percent of meter range"},
    };
    for (const auto& [fraction, text] : cases) {
        EXPECT_EQ(ActivityMeterView::accessibilityValue(fraction, false).toStdString(), text) << fraction;
    }
    EXPECT_EQ(ActivityMeterView::accessibilityValue(0.3, true).toStdString(),
              "30 percent of meter range, recent high input peak");
    // Converting a double outside the target integer's range is undefined in C++, so such values
    // need handling before the cast. Only the sign is checked, which leaves the exact limit open.
    EXPECT_GT(ActivityMeterView::percent(1e300), 0);  // far beyond the integer range: still a number
    EXPECT_LT(ActivityMeterView::percent(-1e300), 0);
    EXPECT_EQ(ActivityMeterView::accessibilityLabelText().toStdString(), "Measured app audio level");
}

TEST(ActivityMeterView, DrawsLitAndUnlitSegmentsInTheWell) {
    // Declared before the meter, which is given its address, so it is destroyed after the meter.
    Appearance appearance(light);
    ActivityMeterView meter;
    meter.setAppearance(&appearance);
    meter.setFraction(0.5);
    meter.setHighPeak(true);
    // No layout is at work here, so the meter is given its own implicit size. The sample points
    // taken from geometry() then match what is painted.
    meter.setSize({meter.implicitWidth(), meter.implicitHeight()});
    const auto g = ActivityMeterView::geometry(false);
    const QImage image = test::paintOver(meter);
    const QColor wellFill = ActivityMeterView::well(light).fill.toColor();
    // Samples the middle of a segment, away from the antialiased edges where colours mix with the
    // well.
    auto centre = [&](int i) { return test::boxPixel(image, meter, g.segment(i).center().x(), g.segment(i).center().y()); };
    EXPECT_TRUE(colorNear(centre(0), StudioPalette::accent(light).toColor()));
    // Half of 16 lights segments 0 to 7, so 7 is both the last lit one and the first in the bright
    // band. Segment 8 shows the faint unlit colour blended over the well, and 15 is lit by the
    // peak alone.
    EXPECT_TRUE(colorNear(centre(7), StudioPalette::accentBright(light).toColor()));
    EXPECT_TRUE(colorNear(centre(8), on(Rgba::black(0.10), wellFill)));
    EXPECT_TRUE(colorNear(centre(15), StudioPalette::danger(light).toColor()));
    // Above the segments the well shows.
    EXPECT_TRUE(colorNear(test::boxPixel(image, meter, 30, 2.5), wellFill));
}

TEST(ActivityMeterView, TheViewIsFixedSizeAndOneAccessibleElement) {
    test::QuickScene scene(dark);
    auto* root = scene.load(R"(
Row {
    ActivityMeterView { objectName: "regular"; fraction: 0.42; highPeak: true }
    ActivityMeterView { objectName: "compact"; compact: true }
}
)");
    ASSERT_NE(root, nullptr);
    auto* regular = scene.find("regular");
    auto* compact = scene.find("compact");
    // The QML sets no width or height, so these sizes come from the meter itself.
    EXPECT_EQ(QSizeF(regular->width(), regular->height()), QSizeF(75.6, 19));
    EXPECT_EQ(QSizeF(compact->width(), compact->height()), QSizeF(43.5, 14));
    EXPECT_EQ(regular->property("accessibilityValue").toString().toStdString(),
              "42 percent of meter range, recent high input peak");
    // Clearing the flag must drop the suffix from the text and leave the percentage as it was.
    regular->setProperty("highPeak", false);
    EXPECT_EQ(regular->property("accessibilityValue").toString().toStdString(), "42 percent of meter range");
}

// On screen the meter is two pictures, unlit and lit, cut at the last lit segment: it must look
// like the meter painted whole, at every level, with and without the high peak, after changes.
TEST(ActivityMeterView, OnScreenItLooksLikeTheWholePaintingAtEveryLevel) {
    test::QuickScene scene(dark);
    auto* root = scene.load(R"(
Column {
    ActivityMeterView { objectName: "regular" }
    ActivityMeterView { objectName: "compact"; compact: true; dimmed: true }
}
)");
    ASSERT_NE(root, nullptr);
    const struct {
        double fraction;
        // The cases run in order on the same meter, so each one after the first also tests a
        // change from the state before it. Going from {1, true} to {0, true} must clear everything
        // but the peak segment.
        bool highPeak;
    } cases[] = {{0, false}, {0.3, false}, {0.5, true}, {1, false}, {1, true}, {0, true}, {0.99, false}};
    for (const char* name : {"regular", "compact"}) {
        auto* meter = static_cast<ActivityMeterView*>(scene.find(QString::fromLatin1(name)));
        ASSERT_NE(meter, nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << name << " " << c.fraction << (c.highPeak ? " peak" : ""));
            meter->setFraction(c.fraction);
            meter->setHighPeak(c.highPeak);
            const QImage shown = scene.grab();
            QImage whole(shown.size(), QImage::Format_ARGB32_Premultiplied);
            // White matches the window behind the meter, so translucent parts blend to the same
            // colours in both pictures.
            whole.fill(Qt::white);
            {
                // The inner block ends the painter before the image's pixels are read.
                QPainter p(&whole);
                p.setRenderHint(QPainter::Antialiasing);
                // Painting at the meter's scene position gives both pictures the same pixel
                // coordinates and the same antialiasing at fractional edges.
                const QPointF at = test::QuickScene::scenePos(meter);
                meter->paintContent(p, QRectF(at, QSizeF(meter->width(), meter->height())));
            }
            const QPointF at = test::QuickScene::scenePos(meter);
            int worst = 0;
            // The bounds are cut to whole pixels: a meter 75.6 wide at x 0 is compared over
            // columns 0 to 74, without the partly covered last one.
            for (int y = int(at.y()); y < int(at.y() + meter->height()); ++y) {
                for (int x = int(at.x()); x < int(at.x() + meter->width()); ++x) {
                    const QColor a = shown.pixelColor(x, y), b = whole.pixelColor(x, y);
                    const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                      std::abs(a.blue() - b.blue())});
                    // Keeps the largest channel difference over the meter, so a mismatch gives one
                    // failure per case instead of one per pixel. The limit of 3 out of 255 leaves
                    // room for blending and rounding differences.
                    worst = std::max(worst, d);
                }
            }
            EXPECT_LE(worst, 3);
        }
    }
}

}  // namespace
}  // namespace tonlark
