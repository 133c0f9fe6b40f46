/*
 * These tests check the input arithmetic of the faders without a window or a scene. Wheel events
 * become deltas, deltas collect into whole steps, arrow keys become steps of one, and pointer
 * positions become fractions of the track. The scroll accumulator, the knob drag and the click
 * counter carry state from one call to the next, so the order of the calls in a test is part of
 * what it checks. The remaining functions depend on their arguments alone.
 */
#include "ui/kit/FaderInteraction.h"

#include <gtest/gtest.h>

#include <QWheelEvent>
#include <vector>


namespace tonlark::fader {
namespace {

// One accumulator setup with its events. The factors say how many steps one pixel (precise) or one
// line is worth, and steps needs exactly one entry per event.
struct ScrollCase {
    const char* name;
    double preciseFactor;
    double lineFactor;
    std::vector<WheelDelta> events;
    std::vector<int> steps;  // per event
};

TEST(ScrollAccumulator, TurnsDeltasIntoWholeSteps) {
    const WheelDelta pad{0, 1, true};
    const WheelDelta padDown{0, -1, true};
    // In the first case the sum goes 0.35, 0.70, 1.05: the third event yields one step and leaves
    // 0.05, then 0.40, 0.75, 1.10 yields the next. Negative sums mirror this, −1.05 giving −1,
    // where rounding down would give −2.
    const std::vector<ScrollCase> cases = {
        {"trackpad: one step every third event", 0.35, 2.0, {pad, pad, pad, pad, pad, pad}, {0, 0, 1, 0, 0, 1}},
        {"wheel line: two steps", 0.35, 2.0, {{0, 1, false}}, {2}},
        {"half a line: one step", 0.35, 2.0, {{0, 0.5, false}}, {1}},
        {"opposite deltas cancel", 0.35, 2.0, {pad, padDown, pad, pad, pad}, {0, 0, 0, 0, 1}},
        {"downwards truncates toward zero", 0.35, 2.0, {padDown, padDown, padDown}, {0, 0, -1}},
        {"dead band drops tiny deltas", 0.35, 2.0, {{0, 0.01, false}, {0, -0.01, true}, {0, 0.5, false}}, {0, 0, 1}},
        {"horizontal dominates when larger", 0.35, 2.0, {{-1, 0.2, false}}, {-2}},
        {"ties go to the vertical axis", 0.35, 2.0, {{-1, 1, false}}, {2}},
        {"bipolar trackpad: every sixth event", 0.18, 1.0, {pad, pad, pad, pad, pad, pad}, {0, 0, 0, 0, 0, 1}},
        {"bipolar line: one step", 0.18, 1.0, {{0, 1, false}, {0, 3, false}}, {1, 3}},
    };
    for (const auto& c : cases) {
        // Each case gets a new accumulator, since a leftover fraction would shift the steps of the
        // next one.
        ScrollAccumulator acc(c.preciseFactor, c.lineFactor);
        std::vector<int> steps;
        // Results are kept per event, so a step that comes one event early or late fails even if
        // the total is right.
        for (const auto& e : c.events) steps.push_back(acc.add(e));
        EXPECT_EQ(steps, c.steps) << c.name;
    }
}

TEST(ScrollAccumulator, KeepsTheFractionBetweenEvents) {
    ScrollAccumulator acc(0.35, 2.0);
    acc.add({0, 1, true});
    acc.add({0, 1, true});
    acc.add({0, 1, true});
    // Three events sum to 1.05; the whole step is taken out and only the rest stays pending.
    EXPECT_NEAR(acc.pending(), 0.05, 1e-9);
}

TEST(WheelDelta, PixelDeltasArePreciseAndAngleDeltasCountLines) {
    const QWheelEvent pad(QPointF(), QPointF(), QPoint(0, 3), QPoint(0, 360), Qt::NoButton, {}, Qt::ScrollUpdate,
                          false);
    // A pixel delta marks the event as precise, and its value is taken in pixels although an angle
    // is present too.
    const WheelDelta precise = WheelDelta::from(pad);
    EXPECT_TRUE(precise.precise);
    EXPECT_EQ(precise.dy, 3);

    const QWheelEvent wheel(QPointF(), QPointF(), QPoint(), QPoint(-60, 240), Qt::NoButton, {}, Qt::NoScrollPhase,
                            false);
    const WheelDelta lines = WheelDelta::from(wheel);
    EXPECT_FALSE(lines.precise);
    // Without a pixel delta the angle counts, with 120 to the line: −60 is −0.5 and 240 is 2.
    EXPECT_EQ(lines.dx, -0.5);
    EXPECT_EQ(lines.dy, 2);
}

// An empty result means the key is not the fader's. Right to left swaps only Left and Right, while
// Up still raises the value. Shift and the keypad flag are tolerated, the latter because Qt sets
// it on arrow keys on macOS; Control, Alt and Meta let the key pass, even together with Shift.
TEST(ArrowStep, MapsArrowsAndLetsEverythingElsePass) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool rtl;
        std::optional<int> step;
    };
    const std::vector<Case> cases = {
        {Qt::Key_Up, {}, false, 1},
        {Qt::Key_Down, {}, false, -1},
        {Qt::Key_Right, {}, false, 1},
        {Qt::Key_Left, {}, false, -1},
        {Qt::Key_Right, {}, true, -1},
        {Qt::Key_Left, {}, true, 1},
        {Qt::Key_Up, {}, true, 1},
        {Qt::Key_Up, Qt::ShiftModifier, false, 1},
        {Qt::Key_Right, Qt::KeypadModifier, false, 1},
        {Qt::Key_Up, Qt::ControlModifier, false, std::nullopt},
        {Qt::Key_Up, Qt::AltModifier, false, std::nullopt},
        {Qt::Key_Left, Qt::MetaModifier, true, std::nullopt},
        {Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier, false, std::nullopt},
        {Qt::Key_Tab, {}, false, std::nullopt},
        {Qt::Key_PageUp, {}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(arrowStep(c.key, c.modifiers, c.rtl), c.step) << c.key << " " << int(c.modifiers) << " " << c.rtl;
    }
}

TEST(FaderValues, RoundAndClamp) {
    EXPECT_EQ(wholePercent(0.333), 0.33);
    EXPECT_EQ(wholePercent(0.335), 0.34);  // halves away from zero
    EXPECT_EQ(wholePercent(0.005), 0.01);
    // Adding a half and rounding down would give 0 here; halves must go away from zero on both
    // sides.
    EXPECT_EQ(roundHalfAway(-0.5), -1);
    // NaN fails every comparison, so an ordinary clamp would hand it through; here it becomes the
    // minimum.
    EXPECT_EQ(clampValue(std::nan(""), 0, 1), 0);
    EXPECT_EQ(clampValue(std::nan(""), 1, 3), 1);
    EXPECT_EQ(clampValue(1.2, 0, 1), 1);
    EXPECT_EQ(clampValue(-0.2, 0, 1), 0);
}

TEST(PercentText, FollowsTheLocalesPercentFormat) {
    EXPECT_EQ(percentText(0.5, QLocale(QLocale::English, QLocale::UnitedStates)), "50%");
    EXPECT_EQ(percentText(0.333, QLocale(QLocale::English, QLocale::UnitedStates)), "33%");
    // German puts a no-break space before the sign and Turkish puts the sign first, so the text
    // cannot be made by appending "%".
    EXPECT_EQ(percentText(1.0, QLocale(QLocale::German, QLocale::Germany)), QString::fromUtf8("100\u00a0%"));
    EXPECT_EQ(percentText(0.5, QLocale(QLocale::Turkish, QLocale::Turkey)), "%50");
    EXPECT_EQ(percentText(0.0, QLocale::c()), "0%");
}

TEST(TrackGeometry, KnobCentreTravelsAlongTheBar) {
    const TrackGeometry ltr = TrackGeometry::inItem({220, 25}, 10, false);
    // The inset of 10 comes off both sides, leaving 200 of 220. So x 60 is (60 − 10) / 200 = 0.25,
    // and points beyond the bar clamp to 0 or 1.
    EXPECT_EQ(ltr.bar, QRectF(10, 0, 200, 25));
    EXPECT_EQ(ltr.positionOf(0), 10);
    EXPECT_EQ(ltr.positionOf(1), 210);
    EXPECT_EQ(ltr.fractionAt(60), 0.25);
    EXPECT_EQ(ltr.fractionAt(-5), 0);
    EXPECT_EQ(ltr.fractionAt(400), 1);

    const TrackGeometry rtl = TrackGeometry::inItem({220, 25}, 10, true);
    EXPECT_EQ(rtl.positionOf(0), 210);
    EXPECT_EQ(rtl.positionOf(1), 10);
    // Mirrored, the same x gives 1 − 0.25.
    EXPECT_EQ(rtl.fractionAt(60), 0.75);

    const TrackGeometry tiny = TrackGeometry::inItem({12, 25}, 10, false);
    // 12 − 20 would be negative, so the width stops at 0, and the fraction is a plain 0 with no
    // division by that width.
    EXPECT_EQ(tiny.bar.width(), 0);
    EXPECT_EQ(tiny.fractionAt(6), 0);
}

TEST(KnobDrag, GrabsTheKnobWhereHitAndJumpsOnTheTrack) {
    const TrackGeometry track = TrackGeometry::inItem({220, 25}, 10, false);
    KnobDrag drag;
    EXPECT_FALSE(drag.move(50, track));  // no tracking yet

    // On the knob (centre 110, half width 7): nothing jumps, the knob keeps the grab offset.
    EXPECT_FALSE(drag.begin(114, 110, 7, track));
    EXPECT_EQ(*drag.move(64, track), 0.25);  // 64 − 4 = 60
    // end tells whether a drag was running, so a second call returns false.
    EXPECT_TRUE(drag.end());
    EXPECT_FALSE(drag.end());

    // On the track: the knob centre goes under the pointer.
    EXPECT_EQ(*drag.begin(60, 110, 7, track), 0.25);
    // The press was 50 from the centre and took no grab offset, so the move maps directly: (160 −
    // 10) / 200.
    EXPECT_EQ(*drag.move(160, track), 0.75);
}

TEST(ClickCounter, CountsPressesLikeThePlatform) {
    ClickCounter clicks;
    // Times are in milliseconds. A press continues the count only if it is close enough in time
    // and place to the one before and uses the same button; otherwise it starts again at 1.
    EXPECT_EQ(clicks.press({10, 10}, 1000, Qt::LeftButton), 1);
    EXPECT_EQ(clicks.press({11, 10}, 1100, Qt::LeftButton), 2);
    EXPECT_EQ(clicks.press({11, 10}, 1200, Qt::LeftButton), 3);
    EXPECT_EQ(clicks.press({11, 10}, 5000, Qt::LeftButton), 1);  // too late
    EXPECT_EQ(clicks.press({40, 10}, 5100, Qt::LeftButton), 1);  // too far
    EXPECT_EQ(clicks.press({40, 10}, 5200, Qt::RightButton), 1);  // other button
}

}  // namespace
}  // namespace tonlark::fader
