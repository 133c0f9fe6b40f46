/*
 * Exercises the percent volume slider in two ways. The first tests send mouse, wheel, key and
 * accessibility input to a live QML fader whose value is bound to an owner's property, and check
 * the value, the order of notifications and what leaks through to the area behind. A themed scene
 * then checks rendered pixels and repaint counts against the palette. The drawing tests need no
 * scene: they paint the cell's bar or knob onto a canvas from a hand-made context and measure
 * colours and extents.
 */
#include "ui/kit/PercentVolumeSlider.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <string>
#include <vector>

#include "tests/ui/kit/FaderPixels.h"
#include "ui/kit/StudioPalette.h"
#include "tests/ui/kit/FaderTestScene.h"

namespace tonlark {
namespace {

using testing::Canvas;
using testing::FaderScene;
using testing::testColors;
using Cell = PercentVolumeSlider::FaderSliderCell;

// A fader 220 wide at (10, 20) in an area that records what reaches it, with the owner's volume
// bound in and written back on `moved`. The bar runs from x 10 to 210 in the fader.
const QByteArray kScene = R"(
MouseArea {
    id: area
    property real volume: 0.4
    property int presses: 0
    property int wheels: 0
    property int keys: 0
    onPressed: presses++
    onDoubleClicked: presses++
    onWheel: (wheel) => wheels++
    Keys.onPressed: (event) => { if (event.key === Qt.Key_Up || event.key === Qt.Key_A) keys++ }
    Item {
        objectName: "holder"
        anchors.fill: parent
        PercentVolumeSlider {
            objectName: "fader"
            x: 10; y: 20; width: 220
            label: "Music"
            value: area.volume
            onMoved: area.volume = value
        }
    }
}
)";

// Loads a fresh scene for each test and records the fader's signals as text in one log, so a test
// can check their order as well as their number. The count helper reads the counters of the area
// behind the fader, which show what the fader let through.
class PercentFader : public ::testing::Test {
protected:
    PercentFader() : scene(kScene) {
        fader = scene.find<PercentVolumeSlider>("fader");
        // Connected in the constructor body, when the log member already exists. Nothing is
        // recorded from the loading of the scene, so each test starts with an empty log.
        QObject::connect(fader, &PercentVolumeSlider::editingChanged,
                         [this](bool on) { log.push_back(on ? "editing on" : "editing off"); });
        QObject::connect(fader, &PercentVolumeSlider::valueReported,
                         [this](double v) { log.push_back("report " + QString::number(v).toStdString()); });
    }
    double volume() const { return scene.root()->property("volume").toDouble(); }
    int count(const char* name) const { return scene.root()->property(name).toInt(); }
    // The x of a value on the fader's bar.
    static double xOf(double value) { return 10 + 200 * value; }
    // Half the regular height of 25, the centre line of track and knob.
    static constexpr double kMidY = 12.5;

    FaderScene scene;
    PercentVolumeSlider* fader = nullptr;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(PercentFader, DoubleClickSetsFullOnceWithEditingAroundAndNoDragAfter) {
    // Both clicks on the knob: the first changes nothing, the second sets 100 %.
    scene.mouse(QEvent::MouseButtonPress, fader, {xOf(0.4), kMidY}, 10000);
    // The times are given explicitly so that the second press comes 50 ms after the release and
    // 100 ms after the first press, close enough to count as a double click.
    scene.mouse(QEvent::MouseButtonRelease, fader, {xOf(0.4), kMidY}, 10050);
    scene.mouse(QEvent::MouseButtonPress, fader, {xOf(0.4), kMidY}, 10100);
    // The whole sequence is complete on the second press, before its release. Editing is closed at
    // once, which is why the moves that follow cannot drag.
    EXPECT_EQ(log, (Log{"editing on", "editing off", "editing on", "report 1", "editing off"}));
    EXPECT_EQ(volume(), 1.0);
    EXPECT_FALSE(fader->isPressed());

    // The button is still down: moving it drags nothing.
    scene.mouse(QEvent::MouseMove, fader, {xOf(0.2), kMidY}, 10150);
    scene.mouse(QEvent::MouseButtonRelease, fader, {xOf(0.2), kMidY}, 10200);
    // Still the five entries from above: neither the move nor the late release added a report or a
    // second end of editing.
    EXPECT_EQ(log.size(), 5u);
    EXPECT_EQ(fader->controlValue(), 1.0);
    EXPECT_EQ(count("presses"), 0);
}

TEST_F(PercentFader, DoubleClickOnTheTrackAlsoEndsAtFull) {
    scene.doubleClick(fader, {xOf(0.8), kMidY});
    // The first press lands on the track, since the knob stands at 0.4, and so jumps and reports
    // 0.8. The second press then sets full in an editing pair of its own.
    EXPECT_EQ(log, (Log{"editing on", "report 0.8", "editing off", "editing on", "report 1", "editing off"}));
    EXPECT_EQ(volume(), 1.0);
}

TEST_F(PercentFader, TrackingJumpsToTheTrackAndFollowsThePointer) {
    // x 160 lies far from the knob at x 90, so the press counts as a hit on the track and moves
    // the value before any drag.
    scene.press(fader, {xOf(0.75), kMidY});
    EXPECT_TRUE(fader->isPressed());
    EXPECT_EQ(volume(), 0.75);
    scene.move(fader, {xOf(0.251), kMidY});  // the pointer lands between pixels: a whole percent is kept
    EXPECT_EQ(volume(), 0.25);
    // (-40 - 10) / 200 would be -0.25; the value is held at 0 and the drag goes on although the
    // pointer has left the fader.
    scene.move(fader, {-40, kMidY});  // past the end
    EXPECT_EQ(volume(), 0.0);
    scene.release(fader, {-40, kMidY});
    EXPECT_FALSE(fader->isPressed());
    // Only the first and last entries are checked, because the reports in between depend on the
    // moves.
    EXPECT_EQ(log.front(), "editing on");
    EXPECT_EQ(log.back(), "editing off");
    EXPECT_EQ(count("presses"), 0);
}

TEST_F(PercentFader, GrabbingTheKnobOffCentreDoesNotJump) {
    // x 95 is 5 right of the knob's centre and inside its half width of 7. The press opens editing
    // but reports nothing.
    scene.press(fader, {xOf(0.4) + 5, kMidY});
    EXPECT_EQ(log, (Log{"editing on"}));
    scene.move(fader, {xOf(0.6) + 5, kMidY});
    scene.release(fader, {xOf(0.6) + 5, kMidY});
    // The grab offset of 5 is kept through the drag: the pointer at x 135 puts the knob's centre
    // at 130, and (130 - 10) / 200 is 0.6. Without the offset the pointer would stand for 0.625.
    EXPECT_EQ(volume(), 0.6);
}

TEST_F(PercentFader, DisabledSwallowsClicksKeysAndActionsButLetsScrollThrough) {
    struct Case {
        const char* name;
        const char* disabledItem;
    };
    // The fader can be disabled itself or through the item around it. Both have to act alike, so
    // the same checks run for each in a new scene.
    for (const Case& c : {Case{"fader disabled", "fader"}, Case{"enclosing item disabled", "holder"}}) {
        SCOPED_TRACE(c.name);
        FaderScene local(kScene);
        auto* f = local.find<PercentVolumeSlider>("fader");
        int reports = 0, editing = 0;
        QObject::connect(f, &PercentVolumeSlider::valueReported, [&] { ++reports; });
        QObject::connect(f, &PercentVolumeSlider::editingChanged, [&] { ++editing; });
        // Focus is taken while the fader is still enabled, as Tab skips disabled items. The key
        // press further down thus tests a fader that had the focus when it was disabled.
        ASSERT_TRUE(local.tabTo(f));
        local.find<QQuickItem>(c.disabledItem)->setEnabled(false);

        // Covers a click, a double click and a full drag, each of which could reach the area
        // behind. Qt Quick passes mouse events by a disabled item, so something has to catch them
        // in its place.
        local.click(f, {xOf(0.9), kMidY});
        local.doubleClick(f, {xOf(0.9), kMidY});
        local.press(f, {xOf(0.9), kMidY});
        local.move(f, {xOf(0.1), kMidY});
        local.release(f, {xOf(0.1), kMidY});
        local.key(Qt::Key_Up);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f);
        ASSERT_TRUE(iface);
        EXPECT_TRUE(iface->actionInterface()->actionNames().isEmpty());
        // Called although no action is offered, since an assistive client may still hold the name
        // from before.
        iface->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        EXPECT_FALSE(f->accessibilityIncrement());
        EXPECT_FALSE(f->accessibilityDecrement());
        EXPECT_TRUE(iface->state().disabled);

        EXPECT_EQ(reports, 0);
        EXPECT_EQ(editing, 0);
        EXPECT_EQ(f->controlValue(), 0.4);
        EXPECT_EQ(local.root()->property("presses").toInt(), 0) << "a click went through the disabled fader";

        local.scrollNotches(f, {0, 1});
        local.scrollPixels(f, {0, 3});
        // One notch and one pixel scroll, both passed on: a disabled fader in a scrolling page
        // must not stop the page from scrolling.
        EXPECT_EQ(local.root()->property("wheels").toInt(), 2);
        EXPECT_EQ(f->controlValue(), 0.4);

        // Enabled again: the shield is gone and the fader takes input.
        local.find<QQuickItem>(c.disabledItem)->setEnabled(true);
        local.click(f, {xOf(0.9), kMidY});
        EXPECT_EQ(f->controlValue(), 0.9);
        // Still 0 after the click on the enabled fader: now the fader itself accepts the press.
        EXPECT_EQ(local.root()->property("presses").toInt(), 0);
    }
}

TEST_F(PercentFader, ShieldFollowsTheFaderWhenItMoves) {
    fader->setEnabled(false);
    fader->setX(0);
    fader->setY(40);
    // Positions are relative to the fader, so this click goes to its new place at y 40 and must be
    // swallowed there.
    scene.click(fader, {xOf(0.5), kMidY});
    EXPECT_EQ(count("presses"), 0);
    // y -20 from the new position is y 20 in the area, the top edge of the old place. The press
    // has to arrive now, which shows that the shield did not stay behind.
    scene.click(fader, {xOf(0.5), -20});  // where the fader used to be
    EXPECT_EQ(count("presses"), 1);
}

TEST_F(PercentFader, ScrollingStepsThroughTheAccumulatorAndStaysInTheFader) {
    scene.scrollPixels(fader, {0, 1});
    scene.scrollPixels(fader, {0, 1});
    // The figures fit 0.35 of a step for a pixel: two pixels make 0.70, not yet a whole step, and
    // the third makes 1.05. One step is taken and 0.05 is kept.
    EXPECT_TRUE(log.empty());
    scene.scrollPixels(fader, {0, 1});
    EXPECT_EQ(log, (Log{"report 0.41"}));
    scene.scrollNotches(fader, {0, 1});
    // A notch is worth two steps, so 0.41 becomes 0.43 with a single report, and the 0.05 is still
    // left over.
    EXPECT_EQ(volume(), 0.43);
    scene.scrollNotches(fader, {0, -0.5});  // −1.0 against the 0.05 left over: no whole step yet
    EXPECT_EQ(volume(), 0.43);
    scene.scrollNotches(fader, {0, -0.5});
    // The second half notch brings the sum from -0.95 to -1.95. One whole step is taken, down to
    // 0.42.
    EXPECT_EQ(volume(), 0.42);
    scene.scrollPixels(fader, {0, 0});  // phase-only events carry nothing
    // Events that moved nothing were accepted as well; otherwise the area would have counted them
    // and a page would scroll in between.
    EXPECT_EQ(count("wheels"), 0);
    EXPECT_EQ(log.size(), 3u);
}

// In a scrolling column the wheel goes on to the column until the user focuses the fader, by Tab
// or by clicking it.
TEST_F(PercentFader, AFaderThatNeedsTheFocusForTheWheelTakesItOnlyOnceFocused) {
    fader->setWheelNeedsFocus(true);
    scene.scrollNotches(fader, {0, 1});
    // Without focus the notch changes nothing here and arrives at the area, whose counter goes to
    // 1.
    EXPECT_EQ(volume(), 0.4);
    EXPECT_EQ(count("wheels"), 1);
    ASSERT_TRUE(scene.tabTo(fader));
    scene.scrollNotches(fader, {0, 1});
    EXPECT_EQ(volume(), 0.42);
    // Still 1: once focused, the fader keeps the wheel to itself.
    EXPECT_EQ(count("wheels"), 1);

    // A new scene, because the fader above already has the focus and a click there would prove
    // nothing.
    FaderScene local(kScene);
    auto* f = local.find<PercentVolumeSlider>("fader");
    f->setWheelNeedsFocus(true);
    local.click(f, {xOf(0.4), kMidY});  // on the knob: no jump
    EXPECT_TRUE(f->hasActiveFocus());
    EXPECT_FALSE(f->visualFocus()) << "a click shows no focus ring";
    local.scrollNotches(f, {0, 1});
    EXPECT_EQ(f->value(), 0.42);
}

TEST_F(PercentFader, ArrowKeysStepAndModifiedKeysPassOn) {
    ASSERT_TRUE(scene.tabTo(fader));
    scene.key(Qt::Key_Right);
    EXPECT_EQ(volume(), 0.41);
    scene.key(Qt::Key_Down);
    scene.key(Qt::Key_Left, Qt::ShiftModifier);
    // Right, Down and Shift+Left give 0.41, 0.40 and 0.39. Shift does not count as a modifier that
    // passes the key on.
    EXPECT_EQ(volume(), 0.39);
    for (auto modifier : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        scene.key(Qt::Key_Up, modifier);
    }
    scene.key(Qt::Key_A);
    EXPECT_EQ(volume(), 0.39);
    // Three Up presses with a modifier and the A key. The fader left them unaccepted, so they
    // travelled up to the area's key handler.
    EXPECT_EQ(count("keys"), 4);
    EXPECT_TRUE(log.size() == 3u) << "keys send no editing notifications";
}

TEST_F(PercentFader, ArrowsAtTheEndsKeepTheValueAndStillReport) {
    ASSERT_TRUE(scene.tabTo(fader));
    // Set on the owner's property and not on the fader, so the binding carries the value in and no
    // report is logged for it.
    scene.root()->setProperty("volume", 1.0);
    scene.key(Qt::Key_Up);
    scene.root()->setProperty("volume", 0.0);
    scene.key(Qt::Key_Down);
    // A step past the end is held at the end, yet it is reported like any other step. A listener
    // must expect reports that repeat the current value.
    EXPECT_EQ(log, (Log{"report 1", "report 0"}));
    EXPECT_EQ(volume(), 0.0);
}

TEST_F(PercentFader, RightToLeftTurnsTheArrowsAndTheTrack) {
    // The scene text is copied first, as replace changes the byte array it is called on.
    FaderScene local(QByteArray(kScene).replace("label: \"Music\"", "label: \"Music\"; LayoutMirroring.enabled: true"));
    auto* f = local.find<PercentVolumeSlider>("fader");
    ASSERT_EQ(f->layoutDirection(), Qt::RightToLeft);
    ASSERT_TRUE(local.tabTo(f));
    local.key(Qt::Key_Right);
    // Mirrored, Right points towards zero and lowers the value; the two Left presses then raise it
    // from 0.39 to 0.41.
    EXPECT_EQ(f->value(), 0.39);
    local.key(Qt::Key_Left);
    local.key(Qt::Key_Left);
    EXPECT_EQ(f->value(), 0.41);
    // Value 0 sits at the right end.
    local.click(f, {xOf(0.25), kMidY});
    // The click is a quarter of the way from the left, which is three quarters from the right end,
    // where the value starts.
    EXPECT_EQ(f->value(), 0.75);
}

TEST_F(PercentFader, AccessibilityOffersASliderWithPercentValueAndSteps) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(fader);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Slider);
    EXPECT_EQ(iface->text(QAccessible::Name), "Music");
    // The text is in percent while the value interface works from 0 to 1, so a client sees 40% and
    // 0.4 for the same state.
    EXPECT_EQ(iface->text(QAccessible::Value), "40%");
    ASSERT_TRUE(iface->valueInterface());
    EXPECT_EQ(iface->valueInterface()->currentValue().toDouble(), 0.4);
    EXPECT_EQ(iface->valueInterface()->maximumValue().toDouble(), 1.0);
    ASSERT_TRUE(iface->actionInterface());
    EXPECT_EQ(iface->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()}));

    iface->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(volume(), 0.41);
    EXPECT_EQ(iface->text(QAccessible::Value), "41%");
    iface->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    iface->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(volume(), 0.39);
    iface->valueInterface()->setCurrentValue(0.555);
    // A value set by a client is rounded to a whole percent like user input: 0.555 becomes 0.56.
    EXPECT_EQ(volume(), 0.56);
    // Actions and set values send reports only; no editing notifications surround them.
    EXPECT_EQ(log, (Log{"report 0.41", "report 0.4", "report 0.39", "report 0.56"}));

    // Reachable from the window, as a screen reader walks the tree.
    std::function<bool(QAccessibleInterface*)> contains = [&](QAccessibleInterface* node) {
        if (node == iface) return true;
        // Searches the tree downwards from the window. A fader that can be queried directly but is
        // missing from the children of its parents would not be found by a screen reader.
        for (int i = 0; i < node->childCount(); ++i) {
            if (node->child(i) && contains(node->child(i))) return true;
        }
        return false;
    };
    EXPECT_TRUE(contains(QAccessible::queryAccessibleInterface(&scene.window())));
    ASSERT_TRUE(iface->parent());
}

TEST_F(PercentFader, ABoundValueItWouldRoundIsNotWrittenBackUntilTheUserChangesIt) {
    scene.root()->setProperty("volume", 0.333);
    (void)scene.grab();
    // 0.333 is not a whole percent and is still kept as given. Rounding it on arrival and
    // reporting the result would change the owner's property without any user input.
    EXPECT_EQ(fader->controlValue(), 0.333);
    EXPECT_EQ(fader->value(), 0.333);
    EXPECT_TRUE(log.empty());

    // Within 0.0001 of the control: the control keeps its value.
    scene.root()->setProperty("volume", 0.33305);
    // The difference is 0.00005, below the limit, so the small change is ignored.
    EXPECT_EQ(fader->controlValue(), 0.333);

    ASSERT_TRUE(scene.tabTo(fader));
    scene.key(Qt::Key_Up);
    // The step starts from the exact value and is rounded afterwards: 0.333 + 0.01 is 0.343, which
    // gives 0.34.
    EXPECT_EQ(volume(), 0.34);

    // The owner's binding still drives the fader.
    scene.root()->setProperty("volume", 0.7);
    EXPECT_EQ(fader->controlValue(), 0.7);
}

TEST_F(PercentFader, RedrawsOnlyWhenSomethingDrawnChanged) {
    (void)scene.grab();
    // Grabbing the window forces a frame, so the count is settled before it is taken as the base
    // for the comparisons below.
    const quint64 first = fader->paintCount();
    EXPECT_GE(first, 1u);

    fader->setMuted(true);
    (void)scene.grab();
    EXPECT_EQ(fader->paintCount(), first + 1);

    // Each of these sets what the fader already has, so the frame that follows must reuse the
    // earlier painting.
    fader->setMuted(true);
    fader->setLive(true);
    fader->setValue(0.4);
    fader->setControlSize(ControlSize::Regular);
    (void)scene.grab();
    EXPECT_EQ(fader->paintCount(), first + 1);

    fader->setLive(false);
    (void)scene.grab();
    // Leaving the live state counts as a drawn change even while the fader is muted.
    EXPECT_EQ(fader->paintCount(), first + 2);
}

TEST_F(PercentFader, ControlSizesSetTheHeightAndLabelsTheVoiceInput) {
    EXPECT_EQ(fader->implicitHeight(), 25);
    // There is no natural width, so the layout or the owner has to supply one.
    EXPECT_EQ(fader->implicitWidth(), 0);
    for (auto [size, height] : {std::pair{ControlSize::Mini, 20}, {ControlSize::Small, 20},
                                {ControlSize::Large, 25}, {ControlSize::ExtraLarge, 25}}) {
        fader->setControlSize(size);
        EXPECT_EQ(fader->implicitHeight(), height) << size;
    }
    fader->setControlSize(ControlSize::ExtraLarge);
    // ExtraLarge is stored as Large; a caller that reads the size back does not get the value it
    // set.
    EXPECT_EQ(fader->controlSize(), ControlSize::Large);
    // The visible label serves as the voice input label until a separate one is set.
    EXPECT_EQ(fader->inputLabels(), QStringList{"Music"});
    fader->setInputLabel("Music volume");
    EXPECT_EQ(fader->inputLabels(), QStringList{"Music volume"});
}

TEST(PercentFaderInTheme, FillsInThePaletteOfTheAppearanceAndRepaintsWhenItChanges) {
    using Name = StudioPalette::Name;
    test::QuickScene scene(AppearanceFlags{.dark = true});
    auto* fader = qobject_cast<PercentVolumeSlider*>(
        scene.load("PercentVolumeSlider { width: 220; value: 0.5; isLive: true }", QSize(220, 25)));
    ASSERT_TRUE(fader);
    // Below the gloss, 9/10 of the way from the origin to the value end of the gradient.
    const QPointF sample(10.75 + 0.9 * 98.5, 14.5);
    // Mixes the two gradient colours 1 to 9 for the sample point and leaves out their alpha, so
    // the expected colour is opaque.
    auto expected = [](const AppearanceFlags& a, Name origin, Name end) {
        const QColor o = StudioPalette::color(origin, a), e = StudioPalette::color(end, a);
        return QColor::fromRgbF(0.1f * o.redF() + 0.9f * e.redF(), 0.1f * o.greenF() + 0.9f * e.greenF(),
                                0.1f * o.blueF() + 0.9f * e.blueF());
    };
    const AppearanceFlags dark{.dark = true}, light{};
    EXPECT_TRUE(test::colorNear(scene.pixel(sample), expected(dark, Name::accentDeep, Name::accentBright), 6));

    fader->setLive(false);
    // Not live: the idle colours, opaque while enabled.
    EXPECT_TRUE(test::colorNear(scene.pixel(sample), expected(dark, Name::idleFill, Name::idleFillEnd), 6));

    fader->setMuted(true);
    // Muted colours are translucent, so the expected pixel is built in layers: the track over the
    // white window, then the caution fill over that.
    const QColor track = test::over(StudioPalette::color(Name::trackFill, dark), Qt::white);
    EXPECT_TRUE(test::colorNear(scene.pixel(sample), test::over(StudioPalette::color(Name::cautionFill, dark), track), 6));

    // Read after the last sampled frame. Changing the scheme must cost exactly one more painting.
    const quint64 paints = fader->paintCount();
    scene.appearance().setDark(false);
    const QColor lightTrack = test::over(StudioPalette::color(Name::trackFill, light), Qt::white);
    EXPECT_TRUE(
        test::colorNear(scene.pixel(sample), test::over(StudioPalette::color(Name::cautionFill, light), lightTrack), 6));
    EXPECT_EQ(fader->paintCount(), paints + 1);
}

// MARK: drawing

constexpr QSizeF kItem(220, 25);

// Builds the drawing input without an item. The track is inset by the overhang of the knob at the
// given size; a regular fader 220 wide gets a bar from x 10 to 210.
Cell::Context context(double value, bool enabled = true, ControlSize::Value size = ControlSize::Regular,
                      bool rtl = false, QSizeF item = kItem) {
    return {fader::TrackGeometry::inItem(item, Cell::knobOverhang(size), rtl), value, enabled, size};
}

// Paints the bar alone on a clear canvas, so the knob cannot hide the pixels being sampled.
Canvas bar(const Cell& cell, const Cell::Context& c, QSizeF item = kItem) {
    Canvas canvas(item);
    canvas.draw([&](QPainter& p) { cell.drawBar(p, c, testColors()); });
    return canvas;
}

// Blends with the alpha passed in and does not read the alpha of the top colour. Channels are
// rounded to whole numbers: 200 over 100 at 0.35 gives 70 + 65 = 135.
QColor over(const QColor& top, double alpha, const QColor& under) {
    auto mix = [&](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()), mix(top.blue(), under.blue()));
}

TEST(PercentFaderDrawing, TrackWithTicksOnlyOnWideRegularFaders) {
    const QColor track = testColors().trackFill;
    const Canvas wide = bar(Cell{}, context(0));
    EXPECT_COLOR(wide.at(140, 12.5), track);
    EXPECT_EQ(wide.at(140, 3).alpha(), 0);  // above the 13-high track
    // The quarter points of the bar: 10 + 50, 10 + 100 and 10 + 150. Value 0 keeps the fill away
    // from them.
    for (double x : {60.0, 110.0, 160.0}) {
        const QColor tick = wide.at(x, 12.5);
        EXPECT_GT(tick.red(), track.red() + 15) << x;
        EXPECT_LE(tick.blue(), track.blue()) << x;
    }
    // Only the middle tick reaches 2.5 from the centre.
    EXPECT_COLOR(wide.at(60, 12.5 - 2.3), track);
    EXPECT_GT(wide.at(110, 12.5 - 2.3).red(), track.red() + 15);

    const QSizeF narrow(129, 25);  // a 109-wide track
    EXPECT_COLOR(bar(Cell{}, context(0, true, ControlSize::Regular, false, narrow), narrow).at(64.5, 12.5), track);
    // The width is the full 220 here, so the missing middle tick is due to the control size alone.
    EXPECT_COLOR(bar(Cell{}, context(0, true, ControlSize::Small)).at(110, 12.5), track);
    EXPECT_COLOR(bar(Cell{}, context(0, true, ControlSize::Mini)).at(110, 12.5), track);
}

TEST(PercentFaderDrawing, FillColoursByState) {
    const auto colors = testColors();
    struct Case {
        const char* name;
        bool live, muted, enabled;
        QColor nearOrigin, nearValue;
    };
    const std::vector<Case> cases = {
        {"live", true, false, true, colors.accentDeep, colors.accentBright},
        {"saved only", false, false, true, colors.idleFill, colors.idleFillEnd},
        {"muted", true, true, true, colors.cautionFill, colors.cautionFill},
        {"live, disabled", true, false, false, over(colors.accentDeep, 0.35, colors.trackFill),
         over(colors.accentBright, 0.35, colors.trackFill)},
        {"muted, disabled", false, true, false, over(colors.cautionFill, 0.2, colors.trackFill),
         over(colors.cautionFill, 0.2, colors.trackFill)},
    };
    for (const auto& c : cases) {
        Cell cell;
        cell.isLive = c.live;
        cell.isMuted = c.muted;
        // Value 0.5: the fill runs from 10.75 to 109.25, 6.75 to 18.25 high; the gloss covers its top 42 %.
        const Canvas canvas = bar(cell, context(0.5, c.enabled));
        // x 12 and 108 lie just inside the two ends of the fill, so the gradient has moved a
        // little from its end colours; the tolerance of 24 allows for that. y 13.5 is below the
        // gloss, which ends near 11.6.
        EXPECT_PRED3([](QColor a, QColor b, int t) { return testing::close(a, b, t); }, canvas.at(12, 13.5),
                     c.nearOrigin, 24)
            << c.name;
        EXPECT_PRED3([](QColor a, QColor b, int t) { return testing::close(a, b, t); }, canvas.at(108, 13.5),
                     c.nearValue, 24)
            << c.name;
        // x 160 is also the place of a tick, but y 16.5 is 4 below the centre, out of its reach.
        EXPECT_COLOR(canvas.at(160, 16.5), colors.trackFill) << c.name;
        // The gloss lightens the top of the fill.
        const QColor top = canvas.at(60, 8.5), bottom = canvas.at(60, 16.5);
        EXPECT_GT(top.red() + top.green() + top.blue(), bottom.red() + bottom.green() + bottom.blue()) << c.name;
    }
}

TEST(PercentFaderDrawing, RightToLeftFillGrowsFromTheRightEdge) {
    const auto colors = testColors();
    const Canvas canvas = bar(Cell{}, context(0.5, true, ControlSize::Regular, true));
    EXPECT_COLOR(canvas.at(60, 16.5), colors.trackFill);
    // Mirrored, the fill runs from 209.25 down to 110.75, so 208 is near its origin and 112 near
    // the value end.
    EXPECT_PRED3([](QColor a, QColor b, int t) { return testing::close(a, b, t); }, canvas.at(208, 13.5),
                 colors.accentDeep, 24);
    EXPECT_PRED3([](QColor a, QColor b, int t) { return testing::close(a, b, t); }, canvas.at(112, 13.5),
                 colors.accentBright, 24);
}

TEST(PercentFaderDrawing, TinyValuesDrawNoFillAndSmallOnesAtLeastATrackHeight) {
    const auto colors = testColors();
    // 0.0005 of the 200 wide bar is a tenth of a unit and draws nothing; negative values are
    // treated like zero.
    EXPECT_COLOR(bar(Cell{}, context(0.0005)).at(12, 16.5), colors.trackFill);
    EXPECT_COLOR(bar(Cell{}, context(-0.2)).at(12, 16.5), colors.trackFill);
    const auto isFill = [](QColor c) { return c.green() > 100 || c.blue() > 100; };
    // The track height, less the 0.75 inset on both sides.
    EXPECT_NEAR(bar(Cell{}, context(0.002)).spanAlongRow(12.5, isFill), 13 - 1.5, 0.5);
    // 1.7 is held at full, so the fill is 200 long less the inset at both ends.
    EXPECT_NEAR(bar(Cell{}, context(1.7)).spanAlongRow(12.5, isFill), 200 - 1.5, 0.5);
}

TEST(PercentFaderDrawing, KnobSizesPressedAndNot) {
    struct Case {
        ControlSize::Value size;
        bool pressed;
        double width, height;
    };
    // Pressing enlarges the knob by 1 each way at Regular and Large, and leaves Small and Mini as
    // they are.
    for (const Case& c : {Case{ControlSize::Regular, false, 14, 20}, Case{ControlSize::Regular, true, 15, 21},
                          Case{ControlSize::Large, true, 15, 21}, Case{ControlSize::Small, false, 12, 16},
                          Case{ControlSize::Small, true, 12, 16}, Case{ControlSize::Mini, true, 12, 16}}) {
        Cell cell;
        cell.isPressed = c.pressed;
        const auto ctx = context(0.5, true, c.size);
        EXPECT_EQ(cell.knobRect(ctx).size(), QSizeF(c.width, c.height));
        EXPECT_EQ(cell.knobRect(ctx).center(), QPointF(110, 12.5));
        Canvas canvas(QSizeF(220, 30));
        canvas.draw([&](QPainter& p) {
            // The canvas is 30 high instead of 25 to leave room around the pressed knob. The shift
            // moves its centre from 12.5 to 15, the row measured below.
            p.translate(0, 2.5);
            cell.drawKnob(p, ctx, testColors());
        });
        EXPECT_NEAR(canvas.spanAlongRow(15, testing::isKnobBody), c.width, 0.75) << c.size << c.pressed;
        EXPECT_NEAR(canvas.spanAlongColumn(110, testing::isKnobBody), c.height, 0.75) << c.size << c.pressed;
    }
    // The knob centre travels the whole bar.
    EXPECT_EQ(Cell{}.knobRect(context(0)).center().x(), 10);
    EXPECT_EQ(Cell{}.knobRect(context(1)).center().x(), 210);
    EXPECT_EQ(Cell{}.knobRect(context(1, true, ControlSize::Regular, true)).center().x(), 10);
}

TEST(PercentFaderDrawing, KnobLineAndGlowByState) {
    const auto colors = testColors();
    struct Case {
        const char* name;
        bool live, muted, enabled, pressed;
        QColor line;
        bool glow;
    };
    // Shows which state wins for the line: disabled over live, and muted over live. The glow needs
    // a fader that is live, unmuted, enabled and pressed all at once.
    for (const Case& c : {Case{"live", true, false, true, false, colors.accent, false},
                          Case{"live, pressed", true, false, true, true, colors.accent, true},
                          Case{"muted, pressed", true, true, true, true, colors.caution, false},
                          Case{"saved only, pressed", false, false, true, true, colors.idleFill, false},
                          Case{"disabled, pressed", true, false, false, true, colors.tertiaryLabel, false}}) {
        Cell cell;
        cell.isLive = c.live;
        cell.isMuted = c.muted;
        cell.isPressed = c.pressed;
        Canvas canvas(kItem);
        canvas.draw([&](QPainter& p) { cell.drawKnob(p, context(0.5, c.enabled), colors); });
        EXPECT_COLOR(canvas.at(110, 12.5), c.line) << c.name;
        // Just outside the pressed knob, inside the glow ring.
        const QColor ring = canvas.at(110 + 7.5 + 1.2, 12.5);
        // The glow is recognised by its hue: green must lead both red and blue by more than 40,
        // which a neutral shadow cannot do.
        EXPECT_EQ(ring.green() > ring.red() + 40 && ring.green() > ring.blue() + 40, c.glow) << c.name;
    }
}

}  // namespace
}  // namespace tonlark
