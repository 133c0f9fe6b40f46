// The editors' views driven through the pointer: the equaliser curve's handles, the sample-mix
// view's buttons, and the panel's introduction hosting the sample mix.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "SceneScreenHarness.h"
#include "platform/clock/Clock.h"
#include "platform/scheduler/ManualScheduler.h"
#include "platform/sound/CapturingSoundOutput.h"
#include "platform/speech/SoundAnalysis.h"
#include "resources/Resources.h"
#include "ui/editors/SampleMixPlayer.h"

namespace tonlark {
namespace {

using testing::ScreenHarness;

// Loads one-line QML snippets into a test window, presses and clicks items found by name, and
// checks the signals, texts and properties that follow. The fixture installs its own sample-mix
// services before a test loads a view, so playback runs on a manual clock and a capturing device.
// Work that a click schedules waits until the test calls scheduler.runDue(), which lets a test
// look at the loading state first. The device's counts then show whether an output was started or
// is still running.
class EditorViewsTest : public ::testing::Test {
protected:
    ManualClock clock;
    // Holds a reference to the clock, so the clock must be declared before it.
    ManualScheduler scheduler{clock};
    std::shared_ptr<CapturingSoundDevice> device = CapturingSoundDevice::make();
    std::unique_ptr<ScreenHarness> screen;

    void SetUp() override {
        SampleMixServices s;
        s.clock = &clock;
        s.scheduler = &scheduler;
        s.analysis = &BuiltInSoundAnalysis::shared();
        s.makeOutput = device->factory();
        s.voiceResource = QString::fromLatin1(Resources::sampleVoice());
        SampleMixServices::install(s);
        screen = std::make_unique<ScreenHarness>();
    }
    void TearDown() override {
        // The screen goes first: a view still playing uses this fixture's clock, scheduler and
        // device.
        screen.reset();
        // The installed services point at members of this fixture, so they are replaced before
        // those members are destroyed.
        SampleMixServices::install(SampleMixServices::standard());
    }

    // The window point `dy` above (negative: below) the centre of band `band`'s handle.
    QPoint aboveHandle(int band, double dy) {
        QQuickItem* handle = screen->item(QStringLiteral("bandHandle%1").arg(band));
        // An ASSERT cannot be used in a function that returns a value, so a missing handle is
        // recorded as a failure and the point falls back to (0, 0).
        EXPECT_NE(handle, nullptr);
        if (!handle) return {};
        // The handle's centre is at (12, 12) in its own coordinates and y grows downwards, so a
        // positive dy is subtracted.
        return handle->mapToScene(QPointF(12, 12 - dy)).toPoint();
    }
};

TEST_F(EditorViewsTest, AClickOrDragOnAHandleAsksForTheGainUnderThePointer) {
    QQuickItem* root = screen->load(QStringLiteral("EqualizerCurveView { low: 1; mid: 0; high: -1 }"), {}, {300, 92});
    ASSERT_NE(root, nullptr);
    // The signal is declared in QML and has no C++ member pointer, hence the spy by signature.
    QSignalSpy edited(root, SIGNAL(edited(double, double, double)));
    auto last = [&] {
        // Takes the newest request off the list, as one gesture may emit several. The list must
        // not be empty.
        const QList<QVariant> args = edited.takeLast();
        return std::vector<double>{args[0].toDouble(), args[1].toDouble(), args[2].toDouble()};
    };

    QTest::mouseClick(&screen->window, Qt::LeftButton, {}, aboveHandle(1, 3));
    ASSERT_GE(edited.count(), 1);
    EXPECT_EQ(last(), (std::vector<double>{1, 0.5, -1}));
    QTest::mouseClick(&screen->window, Qt::LeftButton, {}, aboveHandle(1, 10));
    // At this height 30.5 points make 6.5 dB, so 10 points are 2.13 dB, rounded to 2. The view
    // only asks: had it applied the earlier 0.5 itself, the handle would sit higher and this click
    // would give 2.5.
    EXPECT_EQ(last(), (std::vector<double>{1, 2, -1}));

    // A drag past the top of the plot stops at +6 dB; the band is highlighted while it lasts.
    QQuickItem* canvas = screen->item("curveCanvas");
    QTest::mousePress(&screen->window, Qt::LeftButton, {}, aboveHandle(2, 0));
    EXPECT_EQ(canvas->property("activeBand").toInt(), 2);
    QTest::mouseMove(&screen->window, aboveHandle(2, 40));
    QTest::mouseMove(&screen->window, QPoint(aboveHandle(2, 0).x(), 1));
    QTest::mouseRelease(&screen->window, Qt::LeftButton, {}, QPoint(aboveHandle(2, 0).x(), 1));
    EXPECT_EQ(last(), (std::vector<double>{1, 0, 6}));
    EXPECT_EQ(canvas->property("activeBand").toInt(), -1);

    // A double click resets only that band.
    QTest::mouseDClick(&screen->window, Qt::LeftButton, {}, aboveHandle(0, 0));
    EXPECT_EQ(last(), (std::vector<double>{0, 0, -1}));
    // Outside the handle's circle (its frame's corner) nothing is asked.
    edited.clear();
    QQuickItem* handle = screen->item("bandHandle1");
    // (1, 1) is about 15.6 points from the centre, while the click 10 points away counted.
    QTest::mouseClick(&screen->window, Qt::LeftButton, {}, handle->mapToScene(QPointF(1, 1)).toPoint());
    EXPECT_EQ(edited.count(), 0);
}

TEST_F(EditorViewsTest, ACurveThatCannotEditOnlyHighlights) {
    QQuickItem* root = screen->load(QStringLiteral("EqualizerCurveView { editable: false }"), {}, {300, 92});
    ASSERT_NE(root, nullptr);
    QSignalSpy edited(root, SIGNAL(edited(double, double, double)));
    QQuickItem* canvas = screen->item("curveCanvas");
    // On an editable curve 8 points up would ask for 1.5 dB.
    QTest::mousePress(&screen->window, Qt::LeftButton, {}, aboveHandle(1, 8));
    EXPECT_EQ(canvas->property("activeBand").toInt(), 1);
    QTest::mouseRelease(&screen->window, Qt::LeftButton, {}, aboveHandle(1, 8));
    QTest::mouseDClick(&screen->window, Qt::LeftButton, {}, aboveHandle(1, 0));
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(canvas->property("mid").toDouble(), 0);
}

TEST_F(EditorViewsTest, TheSampleButtonPlaysAndStopsAndTheOtherButtonsOnlyTellTheHost) {
    QQuickItem* root = screen->load(QStringLiteral("SampleMixView {}"), {}, {380, 160});
    ASSERT_NE(root, nullptr);
    QSignalSpy start(root, SIGNAL(startDiscovery()));
    QSignalSpy close(root, SIGNAL(close()));
    EXPECT_EQ(screen->text("playSampleButton"), "Play sample");

    // Pressed while the sample loads: it stops, and no error comes later.
    screen->click("playSampleButton");
    EXPECT_EQ(screen->text("playSampleButton"), "Stop sample");
    // The load is still queued here, so this click has to cancel it before runDue() could start an
    // output.
    screen->click("playSampleButton");
    scheduler.runDue();
    EXPECT_EQ(screen->text("playSampleButton"), "Play sample");
    EXPECT_FALSE(screen->shown("sampleStatus"));
    EXPECT_EQ(device->starts(), 0);

    screen->click("playSampleButton");
    scheduler.runDue();
    EXPECT_EQ(device->running(), 1);
    EXPECT_EQ(screen->text("playSampleButton"), "Stop sample");
    EXPECT_TRUE(ScreenHarness::within(screen->item("voiceLevelRow"), "fader")->property("isLive").toBool());

    screen->click("adjustRealAppButton");
    screen->click("closeSampleButton");
    EXPECT_EQ(start.count(), 1);
    EXPECT_EQ(close.count(), 1);
    EXPECT_EQ(device->running(), 1);  // the host removes the view; then it stops
    // Unloading destroys the view, and its output must end with it.
    screen->unload();
    EXPECT_EQ(device->running(), 0);
}

TEST_F(EditorViewsTest, TheIntroductionSwapsItsButtonsForTheSampleMix) {
    QQuickItem* root = screen->load(QStringLiteral("PermissionIntro {}"), {}, {396, 320});
    ASSERT_NE(root, nullptr);
    QSignalSpy start(root, SIGNAL(start()));
    ASSERT_TRUE(screen->shown("sampleMixButton"));
    screen->click("sampleMixButton");
    ASSERT_TRUE(screen->shown("sampleMixView"));
    EXPECT_FALSE(screen->shown("introButtons"));

    // The hosted view's request comes out as the introduction's own start signal, and the sample
    // mix stays open until it is closed.
    screen->click("adjustRealAppButton");
    EXPECT_EQ(start.count(), 1);
    screen->click("closeSampleButton");
    EXPECT_FALSE(screen->shown("sampleMixView"));
    EXPECT_TRUE(screen->shown("enableDiscoveryButton"));
}

}  // namespace
}  // namespace tonlark
