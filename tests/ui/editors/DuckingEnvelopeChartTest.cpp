// The envelope preview's picture against the ducking envelope itself, stepped through the same
// burst of speech on a fixed timeline, and its numbers.
#include <gtest/gtest.h>

#include <QLocale>

#include "core/DuckingSettings.h"
#include "ui/editors/DuckingEnvelopeChart.h"
#include "ui/editors/DuckingEnvelopeItems.h"

namespace tonlark {
namespace {

DuckingSettings settings(double attenuation, double attack, double hold, double release) {
    DuckingSettings s;
    s.enabled = true;
    s.sourceID = "voice.app";
    s.targetGroups = {Uuid::random()};
    s.attenuation = attenuation;
    s.attack = attack;
    s.hold = hold;
    s.release = release;
    return s;
}

// The chart's envelope line at time t: its y by linear interpolation between the line's points.
double chartY(const DuckingEnvelopeChart& c, double t) {
    const double x = c.x(t);
    for (std::size_t i = 1; i < c.line.size(); ++i) {
        if (x <= c.line[i].x) {
            const CurvePoint a = c.line[i - 1], b = c.line[i];
            if (b.x == a.x) return b.y;
            return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        }
    }
    return c.line.back().y;
}

TEST(DuckingEnvelopeChart, TheLineIsTheEnvelopeSteppedThroughOneBurstOfSpeech) {
    struct Case {
        const char* name;
        DuckingSettings s;
    };
    const Case cases[] = {
        {"defaults", settings(0.35, 0.25, 0.6, 1.0)},
        {"slowest and deepest", settings(0.05, 2, 3, 5)},
        {"fastest, no hold", settings(0.5, 0.1, 0, 0.1)},
        {"no lowering", settings(1, 0.25, 0.6, 1.0)},
    };
    for (const Case& c : cases) {
        const DuckingEnvelopeChart chart = DuckingEnvelopeChart::make(c.s, 400, 82);
        DuckingEnvelope envelope;
        // Speech is detected on every tick from the band's start to its end, as the chart shows it.
        const double tick = 0.001;
        for (int i = 0; i * tick <= chart.span + 1e-9; ++i) {
            const double t = i * tick;
            const bool speaking = t >= chart.t0 - 1e-9 && t <= chart.tS + 1e-9;
            const double gain = envelope.update(speaking ? std::optional<float>(1.0f) : std::nullopt, c.s, t);
            const double envelopeY = DuckingEnvelopeChart::plotTop + chart.plotHeight * (1 - gain);
            // Within a tick's worth of travel of the fastest fade (0.95 of the height in 0.1 s).
            ASSERT_NEAR(chartY(chart, t), envelopeY, 0.6) << c.name << " at " << t << " s";
        }
    }
}

TEST(DuckingEnvelopeChart, DefaultsPlaceSpeechAndTheFloorWhereTheSettingsSay) {
    const DuckingSettings s = settings(0.35, 0.25, 0.6, 1.0);
    const DuckingEnvelopeChart c = DuckingEnvelopeChart::make(s, 445 + 38, 82);  // a plot 445 wide
    EXPECT_NEAR(c.span, 4.45, 1e-12);
    EXPECT_NEAR(c.bandX, 28 + 0.65 / 4.45 * 445, 1e-9);
    EXPECT_NEAR(c.bandX + c.bandWidth, 28 + 2.3 / 4.45 * 445, 1e-9);
    EXPECT_NEAR(c.floorY - 14, 0.65 * c.plotHeight, 1e-9);
    EXPECT_EQ(c.bandY, 10);
    EXPECT_EQ(c.bandHeight, c.plotHeight + 8);
    EXPECT_EQ(c.floorPercent, 35);
    // Hold 0: the envelope leaves the floor where the speech ends.
    const DuckingEnvelopeChart noHold = DuckingEnvelopeChart::make(settings(0.35, 0.25, 0, 1.0), 483, 82);
    EXPECT_EQ(noHold.line[3].x, noHold.x(noHold.tS));
    // Attenuation 0.05 puts the floor 95 % down; 1 puts it on the full-level line.
    EXPECT_NEAR(DuckingEnvelopeChart::make(settings(0.05, 0.25, 0.6, 1), 483, 82).floorY - 14, 0.95 * c.plotHeight,
                1e-9);
    EXPECT_EQ(DuckingEnvelopeChart::make(settings(1, 0.25, 0.6, 1), 483, 82).floorY, 14);
}

TEST(DuckingEnvelopeChart, ASmallCanvasKeepsAPlotAndABandOfAtLeastTwoPoints) {
    const DuckingEnvelopeChart c = DuckingEnvelopeChart::make(settings(0.35, 0.1, 3, 5), 39, 31);
    EXPECT_EQ(c.plotWidth, 1);
    EXPECT_EQ(c.plotHeight, 1);
    EXPECT_EQ(c.bandWidth, 2);
}

TEST(DuckingEnvelopeTexts, TheFloorIsRoundedOnceForTheLabelAndTheLegend) {
    // 12.5 and 62.5 per cent: halves go away from zero in both places (the locale's own
    // formatter would take 12.5 to the even 12).
    struct Case {
        double attenuation;
        const char* label;
    };
    const Case cases[] = {{0.125, "13%"}, {0.625, "63%"}, {0.35, "35%"}, {0.05, "5%"}, {1, "100%"}};
    for (const Case& c : cases) {
        const DuckingSettings s = settings(c.attenuation, 0.25, 0.6, 1);
        EXPECT_EQ(DuckingEnvelopeTexts::floorLabel(s).toStdString(), c.label);
        EXPECT_EQ(DuckingEnvelopeTexts::floor(s).toStdString(), std::string("Floor ") + c.label);
        EXPECT_EQ(DuckingEnvelopeChart::make(s, 400, 82).floorPercent, std::stoi(c.label));
    }
    const DuckingSettings s = settings(0.35, 0.3, 0.6, 2);
    EXPECT_EQ(DuckingEnvelopeTexts::attack(s).toStdString(), "Attack 0.3 s");
    EXPECT_EQ(DuckingEnvelopeTexts::holdAndReturn(s).toStdString(), "Hold 0.6 s \u00b7 Return 2.0 s");
    EXPECT_EQ(DuckingEnvelopeTexts::summary(s).toStdString(),
              "Lowers to 35%, fades down in 0.3 seconds, holds 0.6 seconds, fades back in 2.0 seconds");
    // In a locale with a decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DuckingEnvelopeTexts::seconds(0.6).toStdString(), "0,6");
    QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace tonlark
