// The software master's fader line on the simulated machine: the display (no hardware volume) is
// the default output and one application plays a tone to it through the software master.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>
#include <cmath>

#include "SettingsScene.h"
#include "model/OutputsWorld.h"
#include "ui/settings/MasterVolumeSlider.h"

namespace tonlark::testing {
namespace {

// The scenario's Music process and toneAt both use this level, so the tone played and the peaks
// expected of it change together.
constexpr double toneLevelDB = -6;

// The gain is a linear factor on the amplitude, not decibels: -6 dB is a peak of about 0.501, so
// toneAt(0.64) is about 0.321.
float toneAt(double gain) { return float(std::pow(10.0, toneLevelDB / 20) * gain); }

class MasterVolumeSliderTest : public OutputsWorld {
protected:
    // The QML modules are installed on the scene's engine here because show imports them by name
    // in every snippet it loads.
    MasterVolumeSliderTest()
        : OutputsWorld(outputsScenario({appProcess(500, "com.example.music", "Music", toneLevelDB)}, "display")) {
        installScreenModules(scene.engine());
    }

    // The settings are stored before the model opens, so it starts with the master already on at
    // `volume`. Without discovery, monitoring is stopped again before the rounds run.
    AppModel& openWithMaster(double volume, bool discovery = true) {
        ListeningSettings listening;
        listening.masterEnabled = true;
        listening.master = VolumeSetting(volume, false);
        storeListening(listening);
        AppModel& m = open(true);
        if (!discovery) m.stopMonitoring();
        runRounds(3);
        return m;
    }

    // Loads `qml` (with the settings and shell modules imported) and gives its root the model.
    QQuickItem* show(AppModel& m, const char* qml = "MasterVolumeSlider { width: 360 }") {
        QQuickItem* root = scene.load(QStringLiteral("import Tonlark.Shell\nimport Tonlark.Settings\n") +
                                          QLatin1String(qml),
                                      QSize(400, 160));
        // The model arrives only after loading, so bindings first see the root without it. The
        // root of `qml` therefore needs a `model` property. A failed load returns null, which
        // callers assert on.
        if (root) root->setProperty("model", QVariant::fromValue<QObject*>(&m));
        scene.settle();
        return root;
    }
    QQuickItem* find(const char* name) const { return scene.find(QLatin1String(name)); }

    // The peak the display played during another 100 ms of audio, after the gain ramp.
    float displayPeak() {
        audio.advanceSeconds(0.05);
        // This result is dropped on purpose: it takes away what was played before and during the
        // ramp, so a louder earlier level cannot count in the peak returned below.
        audio.takePlayed(device("display"));
        audio.advanceSeconds(0.1);
        return audio.takePlayed(device("display")).peak[0];
    }

    test::QuickScene scene;
};

TEST_F(MasterVolumeSliderTest, MovingTheFaderChangesWhatTheOutputPlays) {
    AppModel& m = openWithMaster(0.8);
    ASSERT_NE(m.masterMonitor(), nullptr);
    ASSERT_NE(show(m), nullptr);
    // The master's gain is its level squared: 0.8 gives 0.64, a peak of about 0.321.
    EXPECT_NEAR(displayPeak(), toneAt(0.64), 0.01);
    auto* fader = find("masterFader");
    EXPECT_TRUE(fader->property("isLive").toBool());
    EXPECT_EQ(fader->property("label").toString(), QStringLiteral("Software master volume"));

    // A click a quarter along the track jumps there; the master plays at the new level at once.
    scene.click(test::QuickScene::scenePos(fader, {fader->width() * 0.25, fader->height() / 2}));
    // The bounds are loose because the click need not map to exactly 0.25. The checks after them
    // use the level read back: 0.25, for example, would be a gain of 0.0625 and a peak of about
    // 0.031.
    const double volume = m.mixer().listening().master.volume;
    EXPECT_GT(volume, 0.1);
    EXPECT_LT(volume, 0.4);
    EXPECT_DOUBLE_EQ(fader->property("value").toDouble(), volume);
    EXPECT_NEAR(displayPeak(), toneAt(volume * volume), 0.01);
    EXPECT_EQ(find("masterPercent")->property("text").toString(),
              QString::number(std::lround(volume * 100)) + QLatin1Char('%'));

    // Mute silences the output and keeps the level; moving the fader while muted keeps the mute.
    auto* mute = find("masterMute");
    // Read before muting, as the reference for the colour comparison further down.
    const QColor unmutedColour = find("masterPercent")->property("color").value<QColor>();
    EXPECT_EQ(mute->property("accessibilityLabel").toString(), QStringLiteral("Mute master"));
    scene.click(test::QuickScene::centre(mute));
    EXPECT_TRUE(m.mixer().listening().master.muted);
    EXPECT_EQ(mute->property("accessibilityLabel").toString(), QStringLiteral("Unmute master"));
    EXPECT_TRUE(fader->property("isMuted").toBool());
    EXPECT_NEAR(displayPeak(), 0.0, 0.001);
    scene.click(test::QuickScene::scenePos(fader, {fader->width() * 0.75, fader->height() / 2}));
    EXPECT_GT(m.mixer().listening().master.volume, 0.6);
    EXPECT_TRUE(m.mixer().listening().master.muted);
    EXPECT_NE(find("masterPercent")->property("color").value<QColor>(), unmutedColour);  // dimmer while muted

    scene.click(test::QuickScene::centre(mute));
    EXPECT_FALSE(m.mixer().listening().master.muted);
    // Read again because the click made during the mute changed the level. Unmuting must play that
    // new level, not the one from before the mute: 0.75 would give a gain of 0.5625 and a peak of
    // about 0.282.
    const double louder = m.mixer().listening().master.volume;
    EXPECT_NEAR(displayPeak(), toneAt(louder * louder), 0.01);
}

TEST_F(MasterVolumeSliderTest, WithoutDiscoveryTheFaderStillSavesTheLevelButLooksIdle) {
    AppModel& m = openWithMaster(0.5, false);
    ASSERT_FALSE(m.enabled());
    ASSERT_NE(show(m), nullptr);
    auto* fader = find("masterFader");
    EXPECT_FALSE(fader->property("isLive").toBool());
    scene.click(test::QuickScene::scenePos(fader, {fader->width() * 0.9, fader->height() / 2}));
    EXPECT_GT(m.mixer().listening().master.volume, 0.7);
    // A second store over the same defaults reads what was persisted, not the model's copy in
    // memory.
    EXPECT_GT(ListeningSettingsStore(defaults).load().master.volume, 0.7);  // saved at once
}

TEST_F(MasterVolumeSliderTest, ThePercentFollowsTheLevel) {
    AppModel& m = openWithMaster(0.5);
    ASSERT_NE(show(m), nullptr);
    // The first entry spells out std::pair so that the list's element type can be deduced; the
    // others convert to it. The last level, 33.3 percent, checks the rounding to a whole number.
    for (const auto& [level, text] : {std::pair{1.0, "100%"}, {0.0, "0%"}, {0.75, "75%"}, {0.333, "33%"}}) {
        // The level is set through the mixer, not the fader, so the text has to follow a change
        // made outside the view.
        m.mixer().setMasterVolume(level);
        scene.settle();
        EXPECT_EQ(find("masterPercent")->property("text").toString(), QLatin1String(text)) << level;
    }
}

TEST_F(MasterVolumeSliderTest, TheStatusLineShowsOnlyWhatIsWrong) {
    for (const auto& [status, shown] : {std::pair{"Controlling system output", false},
                                        {"Off", false},
                                        {"Unavailable: Create process tap failed (Simulation: error 1).", true},
                                        {"Playback stopped. Toggle software master off and on to retry.", true},
                                        {"", true}}) {
        // The rule is a static function, so its cases need neither a model nor a view.
        EXPECT_EQ(MasterVolumeSliderState::showsStatus(status), shown) << status;
    }

    // A master that cannot start: the model's status under a fader that still works.
    audio.failOperation(AudioOperation::createProcessTap, AudioStatusCode::permissions);
    // The failure is set up before this call because the master tries to start while the model
    // opens.
    AppModel& m = openWithMaster(0.5);
    ASSERT_EQ(m.masterMonitor(), nullptr);
    ASSERT_NE(show(m), nullptr);
    auto* status = find("masterStatus");
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->property("text").toString(), m.masterStatusText());
    EXPECT_TRUE(m.masterStatusText().startsWith(QLatin1String("Unavailable: ")));
    // Switching off replaces the failure text with a status that showsStatus hides, so the line
    // must disappear without the view being rebuilt.
    m.mixer().setMasterEnabled(false);  // "Off"
    scene.settle();
    EXPECT_FALSE(status->isVisible());
}

TEST_F(MasterVolumeSliderTest, TheOutputSelectorShowsTheMasterOnlyWhileItIsOn) {
    AppModel& m = openWithMaster(0.5);
    // The outer item receives the model from show and hands it on through the `host.model`
    // binding, so the selector starts with null and then gets the model.
    ASSERT_NE(show(m, "Item { id: host; property QtObject model: null\n"
                      "OutputSelector { width: 396; model: host.model } }"),
              nullptr);
    auto* selector = find("outputSelector");
    // The line the selector hosts now (a view made earlier may still wait for its deletion).
    const auto line = [&] { return find("masterLine")->property("item").value<QQuickItem*>(); };
    ASSERT_NE(line(), nullptr);
    EXPECT_TRUE(line()->isVisible());
    EXPECT_TRUE(find("masterDivider")->isVisible());
    (void)scene.grab();  // lays the card out
    // The height with the master line showing is the baseline for both comparisons below.
    const qreal withMaster = selector->implicitHeight();

    m.mixer().setMasterEnabled(false);
    (void)scene.grab();
    EXPECT_FALSE(find("masterDivider")->isVisible());
    EXPECT_FALSE(find("masterLine")->isVisible());
    EXPECT_LT(selector->implicitHeight(), withMaster - 20);

    m.mixer().setMasterEnabled(true);
    (void)scene.grab();
    // Exact equality: switching the master off and on again must leave no extra or lost height.
    EXPECT_EQ(selector->implicitHeight(), withMaster);
    ASSERT_NE(line(), nullptr);
    EXPECT_TRUE(line()->isVisible());
    // The search stays inside the current line, so a fader from an earlier one cannot be picked
    // up. The level of 0.5 has to survive the master being switched off and on.
    EXPECT_DOUBLE_EQ(line()->findChild<QQuickItem*>(QStringLiteral("masterFader"))->property("value").toDouble(),
                     0.5);
}

}  // namespace
}  // namespace tonlark::testing
