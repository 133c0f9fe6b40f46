/*
 * These tests drive a BipolarSlider, a fader whose fill starts at zero and not at an end, in two
 * ways. The first half loads it in a QML scene inside a MouseArea, sends mouse, key, scroll and
 * accessibility input, and reads the results from the bound balance property, the control value
 * and the list of reported values. The second half skips the scene and paints the slider's cell
 * into a Canvas, then samples pixels at computed points. Both halves rest on the same geometry,
 * where a value maps linearly onto a bar from x 7 to 213.
 */
#include "ui/kit/BipolarSlider.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <vector>

#include "tests/ui/kit/FaderPixels.h"
#include "tests/ui/kit/FaderTestScene.h"

namespace tonlark {
namespace {

using testing::Canvas;
using testing::FaderScene;
using testing::testColors;
using Cell = BipolarSlider::BipolarSliderCell;

// A balance fader 220 wide at (10, 20): range −1…1, step 0.05. Its bar runs from x 7 to 213.
const QByteArray kScene = R"(
MouseArea {
    id: area
    property real balance: 0.3
    property int presses: 0
    onPressed: presses++
    BipolarSlider {
        objectName: "fader"
        x: 10; y: 20; width: 220
        minimum: -1; maximum: 1; step: 0.05
        label: "Balance"
        valueDescription: (v) => v === 0 ? "Centre" : (v < 0 ? "Left " : "Right ") + Math.round(Math.abs(v) * 100)
        value: area.balance
        onMoved: area.balance = value
    }
}
)";

// The leading :: is needed: inside namespace tonlark, plain testing means the fader helpers in
// tonlark::testing, not GoogleTest.
class Bipolar : public ::testing::Test {
protected:
    Bipolar() : scene(kScene) {
        fader = scene.find<BipolarSlider>("fader");
        // Reports are recorded apart from the balance property, which onMoved writes. A test can
        // therefore tell a value that was only reported from one that also reached the binding.
        QObject::connect(fader, &BipolarSlider::valueReported, [this](double v) { reports.push_back(v); });
    }
    double balance() const { return scene.root()->property("balance").toDouble(); }
    // Gives the x of a value in the fader's own coordinates, left to right. For 0.3 in −1…1 that
    // is 7 + 206 × 1.3 / 2 = 140.9. A test that changes the range must pass the new bounds, or the
    // pointer misses the knob.
    static double xOf(double value, double minimum = -1, double maximum = 1) {
        return 7 + 206 * (value - minimum) / (maximum - minimum);
    }
    // Half of the implicit height of 22, so the pointer stays on the middle row.
    static constexpr double kMidY = 11;

    FaderScene scene;
    BipolarSlider* fader = nullptr;
    std::vector<double> reports;
};

TEST_F(Bipolar, TrackingSnapsToTheStep) {
    EXPECT_EQ(fader->implicitHeight(), 22);
    // The knob rests at x 140.9 for 0.3, so this press lands on the bare track and the value
    // jumps: 158 / 206 × 2 − 1 = 0.534, which is 10.68 steps and rounds to 11, or 0.55.
    scene.press(fader, {165, kMidY});  // 0.534
    EXPECT_DOUBLE_EQ(balance(), 0.55);
    scene.move(fader, {112, kMidY});  // 0.019
    EXPECT_EQ(balance(), 0.0);
    // −0.0 compares equal to 0.0, so the sign needs its own check; a negative zero could otherwise
    // show up as a minus sign in formatted text.
    EXPECT_FALSE(std::signbit(balance()));
    scene.release(fader, {112, kMidY});
    EXPECT_FALSE(fader->isPressed());
    // The MouseArea around the fader counts presses that get through to it, so zero means the
    // fader kept the press to itself.
    EXPECT_EQ(scene.root()->property("presses").toInt(), 0);
}

TEST_F(Bipolar, DoubleClickReturnsToZeroOrTheNearerBound) {
    // The pointer is on the knob, where a press does not shift the value, so the reset to zero is
    // the one report expected.
    scene.doubleClick(fader, {xOf(0.3), kMidY});
    EXPECT_EQ(reports, (std::vector<double>{0.0}));
    EXPECT_EQ(balance(), 0.0);
    EXPECT_EQ(fader->controlValue(), 0.0);

    // Zero lies outside 1…3, so the reset target becomes the bound nearest to it, 1. The setup's
    // own reports are cleared first so that they cannot be mistaken for the double click's.
    fader->setRange(1, 3);
    fader->setValue(2.5);
    reports.clear();
    scene.doubleClick(fader, {xOf(2.5, 1, 3), kMidY});
    EXPECT_EQ(reports, (std::vector<double>{1.0}));
}

TEST_F(Bipolar, KeysAndScrollStepByTheStepAndRightToLeftTurnsTheArrows) {
    ASSERT_TRUE(scene.tabTo(fader));
    scene.key(Qt::Key_Right);
    EXPECT_DOUBLE_EQ(balance(), 0.35);
    scene.key(Qt::Key_Down);
    scene.key(Qt::Key_Down);
    EXPECT_DOUBLE_EQ(balance(), 0.25);
    // With Control held the arrow is not the fader's to handle, and the value stays.
    scene.key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(balance(), 0.25);

    // Five trackpad pixels add up to 5 × 0.18 = 0.9, which is less than one whole step, so nothing
    // moves yet.
    for (int i = 0; i < 5; ++i) scene.scrollPixels(fader, {0, 1});
    EXPECT_DOUBLE_EQ(balance(), 0.25);
    scene.scrollPixels(fader, {0, 1});  // 0.18 × 6 = 1.08
    EXPECT_DOUBLE_EQ(balance(), 0.3);
    // A wheel notch counts as a full step; with the 0.08 left over from the trackpad the sum is
    // 1.08, still one step.
    scene.scrollNotches(fader, {0, 1});
    EXPECT_DOUBLE_EQ(balance(), 0.35);

    fader->setLayoutDirection(Qt::RightToLeft);
    scene.key(Qt::Key_Right);
    EXPECT_DOUBLE_EQ(balance(), 0.3);
    scene.key(Qt::Key_Left);
    EXPECT_DOUBLE_EQ(balance(), 0.35);
}

TEST_F(Bipolar, StepZeroDoesNotSnapAndStepsChangeNothingButStillReport) {
    fader->setStep(0);
    scene.press(fader, {165, kMidY});
    scene.release(fader, {165, kMidY});
    // Without snapping the value is the exact fraction of the bar under the pointer, about 0.534,
    // not 0.55.
    EXPECT_NEAR(balance(), 158.0 / 206 * 2 - 1, 1e-9);
    reports.clear();
    ASSERT_TRUE(fader->hasActiveFocus()) << "the click gives the fader the keys";
    scene.key(Qt::Key_Up);
    scene.scrollNotches(fader, {0, 1});
    // Each input reports once even though a step of 0 adds nothing, so both reports carry the same
    // value.
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_NEAR(balance(), 158.0 / 206 * 2 - 1, 1e-9);
}

TEST_F(Bipolar, TinyDifferencesNeitherMoveTheControlNorWriteTheBinding) {
    fader->setStep(0);
    scene.root()->setProperty("balance", 0.0200001);
    scene.root()->setProperty("balance", 0.02);
    // The binding moved by only 1e-7, too little for the control to follow, so it keeps the
    // earlier number.
    EXPECT_EQ(fader->controlValue(), 0.0200001);

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(fader);
    iface->valueInterface()->setCurrentValue(0.02003);
    EXPECT_EQ(reports.back(), 0.02003);
    // The request is reported as given, but it is just 0.00003 away from the bound 0.02, so
    // onMoved does not write it back.
    EXPECT_EQ(balance(), 0.02);
}

TEST_F(Bipolar, AccessibilitySpeaksTheDescriptionAndStepsByTheStep) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(fader);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Slider);
    EXPECT_EQ(iface->text(QAccessible::Name), "Balance");
    EXPECT_EQ(iface->text(QAccessible::Value), "Right 30");
    EXPECT_EQ(iface->valueInterface()->minimumValue().toDouble(), -1.0);
    EXPECT_EQ(iface->valueInterface()->minimumStepSize().toDouble(), 0.05);
    iface->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(balance(), 0.25);
    // Five more steps go from 0.25 to 0. The scene's description says "Centre" only when v === 0,
    // so the steps must land on exactly zero without a rounding residue.
    for (int i = 0; i < 5; ++i) iface->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(iface->text(QAccessible::Value), "Centre");

    // An undefined script value removes the QML description, and the text falls back to the plain
    // number. The C++ formatter set next takes over: 0.5 × 12 gives "6 dB".
    fader->setValueDescription(QJSValue());
    EXPECT_EQ(iface->text(QAccessible::Value), "0.0");
    fader->setFormatDescription([](double v) { return QString::number(v * 12) + " dB"; });
    fader->setValue(0.5);
    EXPECT_EQ(iface->text(QAccessible::Value), "6 dB");

    fader->setEnabled(false);
    EXPECT_FALSE(fader->stepBy(0.05));
    EXPECT_TRUE(iface->actionInterface()->actionNames().isEmpty());
    // A disabled fader ignores the click at x 58.5, yet the surrounding MouseArea must not receive
    // it either.
    scene.click(fader, {xOf(-0.5), kMidY});
    EXPECT_EQ(fader->controlValue(), 0.5);
    EXPECT_EQ(scene.root()->property("presses").toInt(), 0);
}

TEST_F(Bipolar, RangeChangesKeepTheControlInside) {
    fader->setRange(-6, 6);
    fader->setStep(0.5);
    scene.root()->setProperty("balance", 4.5);
    EXPECT_EQ(fader->controlValue(), 4.5);
    fader->setRange(-1, 1);
    // Narrowing the range clamps only what the control shows; the bound 4.5 is kept, which is what
    // lets the wider range bring it back.
    EXPECT_EQ(fader->controlValue(), 1.0);
    fader->setRange(-6, 6);
    EXPECT_EQ(fader->controlValue(), 4.5);  // follows the binding back
}

// MARK: drawing

constexpr QSizeF kItem(220, 22);

Cell::Context context(double value, double minimum = -1, double maximum = 1, bool rtl = false, bool enabled = true) {
    return {fader::TrackGeometry::inItem(kItem, Cell::kKnobOverhang, rtl), value, minimum, maximum, enabled};
}

// Paints the bar without the knob, which would otherwise cover the zero mark and the end of the
// fill that the tests sample.
Canvas bar(const Cell::Context& c) {
    Canvas canvas(kItem);
    canvas.draw([&](QPainter& p) { Cell{}.drawBar(p, c, testColors()); });
    return canvas;
}

// The wider tolerance suits samples taken slightly inside a gradient's end, where the colour has
// already moved off the pure one.
bool near24(QColor a, QColor b) { return testing::close(a, b, 24); }

TEST(BipolarDrawing, ZeroMarkAndNoFillAtZero) {
    const auto colors = testColors();
    const Canvas canvas = bar(context(0));
    // A 9-high track centred in 22 spans y 6.5 to 15.5, so a sample at 5.5 can hit nothing but the
    // mark.
    EXPECT_COLOR(canvas.at(110, 5.5), colors.tertiaryLabel);  // the mark stands out of the 9-high track
    EXPECT_COLOR(canvas.at(100, 11), colors.trackFill);
    EXPECT_COLOR(canvas.at(120, 11), colors.trackFill);
    EXPECT_EQ(canvas.at(100, 5.5).alpha(), 0);
}

TEST(BipolarDrawing, FillRunsFromZeroToTheValueOnEitherSide) {
    const auto colors = testColors();
    // −0.5: the value sits at the left quarter point (58.5), zero at the centre (110).
    const Canvas ltr = bar(context(-0.5));
    EXPECT_PRED2(near24, ltr.at(59.5, 11), colors.accentBright);
    EXPECT_PRED2(near24, ltr.at(108.5, 13), colors.accentDeep);
    EXPECT_COLOR(ltr.at(56, 11), colors.trackFill);
    EXPECT_COLOR(ltr.at(150, 11), colors.trackFill);

    // Mirrored, the value sits at 213 − 51.5 = 161.5, so the fill spans 110 to 161.5 and its
    // bright end is on the right.
    const Canvas rtl = bar(context(-0.5, -1, 1, true));
    EXPECT_PRED2(near24, rtl.at(160.5, 11), colors.accentBright);
    EXPECT_PRED2(near24, rtl.at(111.5, 13), colors.accentDeep);
    EXPECT_COLOR(rtl.at(70, 11), colors.trackFill);
    EXPECT_COLOR(rtl.at(164, 11), colors.trackFill);

    // Disabled: the same gradient at 0.35.
    const Canvas disabled = bar(context(0.5, -1, 1, false, false));
    const QColor c = disabled.at(160.5, 11);
    // Bright green at 0.35 over the track's 32 gives 89.25 + 20.8, about 110.
    EXPECT_NEAR(c.green(), int(255 * 0.35 + 32 * 0.65), 16);
}

TEST(BipolarDrawing, ARangeWithoutZeroStartsAtTheMinimumEnd) {
    const auto colors = testColors();
    const Canvas canvas = bar(context(2, 1, 3));
    // With zero off the scale, the mark and the deep end of the fill move to x 7, and the fill
    // ends at the value's 110.
    EXPECT_COLOR(canvas.at(7, 5.5), colors.tertiaryLabel);
    EXPECT_PRED2(near24, canvas.at(10, 13), colors.accentDeep);
    EXPECT_PRED2(near24, canvas.at(108.5, 11), colors.accentBright);
}

TEST(BipolarDrawing, KnobSizesAndTickColour) {
    const auto colors = testColors();
    for (bool pressed : {false, true}) {
        Cell cell;
        cell.isPressed = pressed;
        EXPECT_EQ(cell.knobRect(context(0)).size(), pressed ? QSizeF(12.5, 17) : QSizeF(11.5, 16));
        Canvas canvas(kItem);
        canvas.draw([&](QPainter& p) { cell.drawKnob(p, context(0), colors); });
        // The span runs from the first to the last matching pixel, so the coloured tick in the
        // middle does not cut it short. At 4 pixels per point, 0.75 allows three pixels of soft
        // edge.
        EXPECT_NEAR(canvas.spanAlongRow(11, testing::isKnobBody), pressed ? 12.5 : 11.5, 0.75);
        EXPECT_NEAR(canvas.spanAlongColumn(110, testing::isKnobBody), pressed ? 17 : 16, 0.75);
    }
    struct Case {
        double value;
        bool enabled;
        QColor tick;
    };
    // A value as small as 0.0009 still counts as zero and gets the neutral tick; off zero the tick
    // has the accent colour, even when disabled.
    for (const Case& c : {Case{0, true, colors.tertiaryLabel}, Case{0.0009, true, colors.tertiaryLabel},
                          Case{0.3, true, colors.accent}, Case{-0.3, false, colors.accent}}) {
        Canvas canvas(kItem);
        const auto ctx = context(c.value, -1, 1, false, c.enabled);
        canvas.draw([&](QPainter& p) { Cell{}.drawKnob(p, ctx, colors); });
        const QPointF centre = Cell{}.knobRect(ctx).center();
        EXPECT_COLOR(canvas.at(centre.x(), centre.y()), c.tick) << c.value;
    }
    // At the ends the knob's centre sits on the bar's ends; half of 11.5 is 5.75, so the knob
    // stays within the item.
    EXPECT_EQ(Cell{}.knobRect(context(-1)).center().x(), 7);
    EXPECT_EQ(Cell{}.knobRect(context(1)).center().x(), 213);
}

}  // namespace
}  // namespace tonlark
