// The application inspector and its cards, heard on the simulated speakers.
#include "WindowFixture.h"

#include <complex>
#include <numbers>

#include "ui/kit/BipolarSlider.h"

namespace tonlark::testing {
namespace {

// Drives the inspector with real clicks and keys and checks what it shows, what the workspace
// stores and what the simulated speakers play. SetUp leaves Player discovered and selected, so a
// test starts with its cards on screen. Tests that listen first take Player under control, then
// compare levels or peaks with a baseline or a computed limit. Some tests write to the workspace
// behind the inspector's back, to show that the cards follow the stored values and not those they
// were built with.
class InspectorTest : public WindowTest {
public:
    void SetUp() override {
        // The base makes the model and a window of the usual size. The open() below replaces that
        // window with a taller one on the same model, so it has to come second.
        WindowTest::SetUp();
        open(QSize(1060, 1500));  // every card in view
        startDiscovery();
        model().setSelectedMixerAppID(std::string(playerID));
        settle();
    }
    // The slider has the same object name in each band, so the search is limited to the band's own
    // item.
    QQuickItem* band(const char* name) { return within(item(name), "bandSlider"); }
    // What the speakers play of a tone at `frequency`, in dB.
    double heardAt(double frequency) {
        playOnly(frequency);
        return heardLeftDB(0.5);
    }
    // The change the renderer's three bands make at `frequency`: one-pole splits at 200 Hz and
    // 4 kHz, each band's gain as the render word holds it, scaled down so that the summed
    // weights never exceed one.
    double expectedDB(double frequency, double lowDB, double midDB, double highDB) const {
        const double rate = world.audio.sampleRate();
        // Rounds a gain to steps of 1/512, as the render word does. For −2.5 dB, 0.7499 × 512 =
        // 383.95 becomes 384, a gain of 0.75.
        auto word = [](double dB) { return std::lround(std::pow(10.0, dB / 20.0) * 512.0) / 512.0; };
        const double gl = word(lowDB), gm = word(midDB), gh = word(highDB);
        auto lowPass = [&](double corner) {
            // The coefficient of a one-pole low-pass at this corner; z is the response of a
            // one-sample delay. At frequency zero z is 1 and the filter passes the signal
            // unchanged.
            const double a = 1 - std::exp(-2 * std::numbers::pi * corner / rate);
            const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * frequency / rate);
            return a / (1.0 - (1 - a) * z);
        };
        // Flat gains give 0 + 0 + 1, so nothing is scaled. "Voice" gives 0.584 + 0.145 + 1.189 =
        // 1.918, so the whole signal is scaled by about 0.52, and even a raised band can end up
        // quieter than before.
        const double norm = 1 / std::max(std::fabs(gl - gm) + std::fabs(gm - gh) + gh, 1.0);
        // The bands are low = L200, mid = L4000 − L200 and high = 1 − L4000. Collecting the terms
        // of gl·low + gm·mid + gh·high gives this form. The sum is complex because the filters
        // shift phase, so adding plain magnitudes would be wrong near the corners.
        const std::complex<double> h = norm * ((gl - gm) * lowPass(200) + (gm - gh) * lowPass(4000) + gh);
        return 20 * std::log10(std::abs(h));
    }
};

TEST_F(InspectorTest, TheBadgeAndActionFollowTheControlStateAndEnableControlTakesTheAppLive) {
    EXPECT_EQ(text("liveStateBadge"), QStringLiteral("Saved only"));
    QQuickItem* enable = item("enableControlButton");
    ASSERT_TRUE(shown("enableControlButton"));
    EXPECT_TRUE(enable->isEnabled());
    click(enable);
    // Taking control needs simulated time to pass, whereas the release below is expected to show
    // at once.
    world.advance(0.3);
    EXPECT_TRUE(row(playerID)->controlling());
    EXPECT_EQ(text("liveStateBadge"), QStringLiteral("Live control"));
    EXPECT_TRUE(shown("releaseControlButton"));
    click("releaseControlButton");
    EXPECT_FALSE(row(playerID)->controlling());
    EXPECT_EQ(text("liveStateBadge"), QStringLiteral("Saved only"));

    // Discovery off: a saved app without a row, no action, its cards still there.
    model().stopMonitoring();
    settle();
    EXPECT_FALSE(shown("controlRow"));
    EXPECT_TRUE(shown("equalizerCard"));
}

TEST_F(InspectorTest, AProcessRunOrAnUnsavedAppGetsTheNoticeInsteadOfTheCards) {
    EXPECT_TRUE(shown("equalizerCard"));
    EXPECT_FALSE(shown("stableIdentityNotice"));
    for (const char* id : {"pid:501:1766000000000501", "com.example.never-saved"}) {
        SCOPED_TRACE(id);
        // Sets the id on the state object itself, since neither id belongs to an app the fixture
        // runs. Both must lead to the same notice.
        object("inspectorState")->setProperty("appId", QString::fromUtf8(id));
        settle();
        EXPECT_TRUE(shown("stableIdentityNotice"));
        EXPECT_FALSE(shown("equalizerCard"));
        EXPECT_FALSE(shown("dynamicsCard"));
    }
}

TEST_F(InspectorTest, PresetsAndBandSlidersChangeTheSoundByTheExpectedAmount) {
    control(playerID);
    // One tone for each band: below the 200 Hz split, between the splits, and above 4 kHz.
    const double frequencies[] = {50, 1000, 10000};
    double flat[3];
    // The flat levels are taken first with the same tones, so the differences below contain the
    // equalizer's effect and not the tone's own level.
    for (int i = 0; i < 3; ++i) flat[i] = heardAt(frequencies[i]);

    // "Voice": −2.5 / +2.5 / +1.5 dB.
    click(item("presetChip1"));
    EXPECT_EQ(object("equalizerState")->property("selectedPreset").toInt(), 1);
    EXPECT_TRUE(item("equalizerResetButton")->isEnabled());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(frequencies[i]);
        EXPECT_NEAR(heardAt(frequencies[i]) - flat[i], expectedDB(frequencies[i], -2.5, 2.5, 1.5), 0.3);
    }

    // The low band up four steps of half a decibel: −2.5 → −0.5; the chip lets go.
    keys(band("lowBand"), Qt::Key_Right, 4);
    const EqualizerSettings stored = workspace().equalizer(playerID);
    EXPECT_DOUBLE_EQ(stored.low, -0.5);
    EXPECT_DOUBLE_EQ(stored.mid, 2.5);
    EXPECT_DOUBLE_EQ(stored.high, 1.5);
    // −1 means that the stored bands match no preset.
    EXPECT_EQ(object("equalizerState")->property("selectedPreset").toInt(), -1);
    EXPECT_EQ(text(within(item("lowBand"), "bandValue")), QStringLiteral("-0.5 dB"));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(frequencies[i]);
        EXPECT_NEAR(heardAt(frequencies[i]) - flat[i], expectedDB(frequencies[i], -0.5, 2.5, 1.5), 0.3);
    }

    click("equalizerResetButton");
    EXPECT_TRUE(workspace().equalizer(playerID).isFlat());
    EXPECT_FALSE(item("equalizerResetButton")->isEnabled());
    EXPECT_NEAR(heardAt(1000), flat[1], 0.2);
}

TEST_F(InspectorTest, ABandSliderKeepsTheOtherBandsAsStoredNowAndSkipsUnchangedValues) {
    EXPECT_EQ(text(within(item("midBand"), "bandValue")), QStringLiteral("+0.0 dB"));
    // A scene sets the bands after the card was built.
    workspace().setEqualizer(playerID, 3, -0.5, -1.5);
    settle();
    EXPECT_EQ(object("equalizerState")->property("selectedPreset").toInt(), 2);  // "Warm"
    // Moves the high band from −1.5 to −2. Low and mid must keep the scene's 3 and −0.5; a card
    // that wrote back the values it was built with would reset them to zero.
    keys(band("highBand"), Qt::Key_Left);
    const EqualizerSettings stored = workspace().equalizer(playerID);
    EXPECT_DOUBLE_EQ(stored.low, 3);
    EXPECT_DOUBLE_EQ(stored.mid, -0.5);
    EXPECT_DOUBLE_EQ(stored.high, -2);

    // Counts writes from here, so the two clicks together may add one: the first changes the
    // bands, the second finds them already set.
    const int writes = world.defaults.writeCount();
    click(item("presetChip0"));
    click(item("presetChip0"));  // the selected preset again: nothing new to save
    EXPECT_EQ(world.defaults.writeCount(), writes + 1);
}

// The wheel over the inspector's sliders scrolls the column; it moves a slider only once the
// slider has the focus.
TEST_F(InspectorTest, TheWheelMovesASliderOnlyWhileItHasTheFocus) {
    control(playerID);
    workspace().setSetting(playerID, false, 0.8, 0);
    settle();
    QQuickItem* balance = item("balanceSlider");
    ASSERT_NE(balance, nullptr);
    auto wheel = [&] {
        // The position is worked out anew for each turn, because an earlier turn may have scrolled
        // the column and moved the slider.
        const QPointF at = balance->mapToScene(QPointF(balance->width() / 2, balance->height() / 2));
        QWheelEvent event(at, view->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.get(), &event);
        settle();
    };
    wheel();
    EXPECT_EQ(workspace().effectiveSetting(playerID).balance, 0);
    // Tabs to the slider and moves it one step, which gives it the focus. The balance is read
    // after that step, so the comparison below sees the wheel's effect alone.
    keys(balance, Qt::Key_Left);
    const double focused = workspace().effectiveSetting(playerID).balance;
    wheel();
    EXPECT_NE(workspace().effectiveSetting(playerID).balance, focused);
}

TEST_F(InspectorTest, BalanceMovesTheSoundAndCenterReturnsItKeepingVolumeAndMute) {
    control(playerID);
    workspace().setSetting(playerID, false, 0.8, 0);
    settle();
    EXPECT_TRUE(shown("centredText"));
    EXPECT_EQ(item("balanceSlider")->property("accessibilityValue").toString().isEmpty(), true);
    keys(item("balanceSlider"), Qt::Key_Left, 7);  // 7 steps of 0.05
    // Left is negative: 7 × 0.05 = 0.35. The tolerance allows for rounding in the repeated steps.
    EXPECT_NEAR(workspace().effectiveSetting(playerID).balance, -0.35, 1e-9);
    EXPECT_DOUBLE_EQ(workspace().effectiveSetting(playerID).volume, 0.8);
    auto* slider = qobject_cast<BipolarSlider*>(item("balanceSlider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->accessibilityValueText(), QStringLiteral("35 percent left"));
    const auto [left, right] = heardDB();
    EXPECT_GT(left - right, 1);
    ASSERT_TRUE(shown("centerButton"));
    click("centerButton");
    EXPECT_EQ(workspace().effectiveSetting(playerID).balance, 0);
    EXPECT_DOUBLE_EQ(workspace().effectiveSetting(playerID).volume, 0.8);
    const auto [l, r] = heardDB();
    EXPECT_NEAR(l, r, 0.1);
}

TEST_F(InspectorTest, TheLimiterHoldsPeaksUnderItsCeilingAndKeepsTheCeilingWhenOff) {
    control(playerID);
    playOnly(1000);
    const AudioObjectID speakers = world.device("speakers");
    EXPECT_FALSE(shown("ceilingRow"));
    click("limiterSwitch");
    EXPECT_TRUE(workspace().limiterPreferences().settings(playerID).enabled);
    ASSERT_TRUE(shown("ceilingRow"));
    EXPECT_EQ(text("ceilingText"), QStringLiteral("-1 dBFS"));
    // The ceiling down to −18 is clamped to −12 dBFS, below the tone's −12 dB peak... at −14.
    auto* ceiling = item("ceilingSlider");
    // Starting at −1 dBFS, eleven presses have to bring the stored ceiling to −12.
    keys(ceiling, Qt::Key_Left, 11);
    EXPECT_EQ(workspace().limiterPreferences().settings(playerID).ceilingDB, -12);
    EXPECT_EQ(text("ceilingText"), QStringLiteral("-12 dBFS"));
    // Replaces the −12 dB tone with one at −3 dB, so that the limiter has peaks to hold down.
    world.audio.setProcessSound(world.process(501), [] {
        SoundSpec loud;
        loud.frequency = 1000;
        loud.levelDB = -3;
        return loud;
    }());
    // The first 0.3 s is played and thrown away, so the change of sound does not count towards the
    // measured peak.
    world.advance(0.3);
    (void)world.audio.takePlayed(speakers);
    world.advance(0.3);
    // −12 dBFS is an amplitude of 0.251; the 2 % margin allows peaks up to about 0.256.
    EXPECT_LE(world.audio.takePlayed(speakers).peak[0], std::pow(10.0, -12 / 20.0) * 1.02);

    click("limiterSwitch");
    EXPECT_FALSE(shown("ceilingRow"));
    click("limiterSwitch");
    EXPECT_EQ(text("ceilingText"), QStringLiteral("-12 dBFS"));
}

TEST_F(InspectorTest, ConsistentVolumeAndTheGroupPickerWriteTheLibrary) {
    click("levelingSwitch");
    EXPECT_TRUE(workspace().listening().leveling.contains(playerID));
    click("levelingSwitch");
    EXPECT_FALSE(workspace().listening().leveling.contains(playerID));

    workspace().createGroup("Chat");
    workspace().createGroup("Music");
    click("groupPickerButton");
    // Choices 1 and up follow the order in which the groups were made, so 2 is "Music". Choice 0
    // takes the app out of its group.
    click("groupChoice2");
    EXPECT_EQ(workspace().library().groupOf(playerID)->name, "Music");
    EXPECT_EQ(text("groupPickerText"), QStringLiteral("Music"));
    click("groupPickerButton");
    click("groupChoice0");
    EXPECT_EQ(workspace().library().groupOf(playerID), nullptr);
}

}  // namespace
}  // namespace tonlark::testing
