#include <QQmlListReference>

#include "core/VolumePreferences.h"
#include "shell/AppListsFixture.h"

namespace tonlark::testing {
namespace {

using Tone = AppRowState::Tone;

constexpr const char* sections = "AudioSections { }";

class AppRow : public AppListsTest {
public:
    void control(const std::string& id) {
        model().startControl(w.row(id), false);
        layOut();
        ASSERT_TRUE(w.row(id)->controlling());
    }
    VolumeSetting stored(const std::string& id) { return VolumePreferences(w.defaults).setting(id); }
};

TEST_F(AppRow, DraggingAControlledFaderChangesWhatTheSpeakersPlayAndSavesTheSetting) {
    load(sections);
    control(playerID);
    ASSERT_NEAR(w.played(w.speakers).peak[0], playerPeak + radioPeak, 5e-3);

    dragFader(inRow(playerID, "volumeFader"), 0.5);
    EXPECT_NEAR(mixer().effectiveSetting(playerID).volume, 0.5, 0.011);
    EXPECT_NEAR(stored(playerID).volume, 0.5, 0.011);
    const double v = mixer().effectiveSetting(playerID).volume;
    EXPECT_NEAR(w.renderGain(playerID), v * v, 1e-5);  // the gain is the volume squared
    // Radio plays as it did, Player at its new level once the 5 ms ramp has run.
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak * v * v + radioPeak, 5e-3);
    EXPECT_TRUE(model().adjustedLiveVolume());
    EXPECT_EQ(w.defaults.boolean("adjustedLiveVolume"), true);
    EXPECT_EQ(text(inRow(playerID, "volumePercent")), QStringLiteral("%1%").arg(qRound(v * 100)));
    EXPECT_TRUE(inRow(playerID, "volumeFader")->property("isLive").toBool());
    EXPECT_FALSE(w.row(playerID)->isInteracting());  // the drag has ended
}

TEST_F(AppRow, AnUncontrolledFaderSavesOnlyAndKeepsTheMuteSetSinceTheRowWasDrawn) {
    load(sections);
    // Another screen mutes Radio after the row was drawn: the fader must not bring back a copy.
    mixer().setSetting(radioID, true, 1, 0.25);
    layOut();
    EXPECT_EQ(inRow(radioID, "volumeFader")->property("label").toString(), QStringLiteral("Radio saved volume"));

    dragFader(inRow(radioID, "volumeFader"), 0.3);
    const VolumeSetting saved = mixer().effectiveSetting(radioID);
    EXPECT_NEAR(saved.volume, 0.3, 0.011);
    EXPECT_TRUE(saved.muted);
    EXPECT_EQ(saved.balance, 0.25);
    EXPECT_NEAR(stored(radioID).volume, 0.3, 0.011);
    EXPECT_EQ(w.render(radioID), nullptr);  // nothing is rendered for an application not under control
    EXPECT_FALSE(model().adjustedLiveVolume());
    EXPECT_EQ(w.defaults.boolean("adjustedLiveVolume"), std::nullopt);

    // The saved mute button stores the opposite of the mute in force now.
    EXPECT_EQ(inRow(radioID, "muteButton")->property("accessibilityLabel").toString(),
              QStringLiteral("Save unmuted preference for Radio"));
    click(inRow(radioID, "muteButton"));
    EXPECT_FALSE(mixer().effectiveSetting(radioID).muted);
    EXPECT_NEAR(mixer().effectiveSetting(radioID).volume, 0.3, 0.011);
}

TEST_F(AppRow, MuteSoloAndQuickMuteChangeTheRenderedSound) {
    load(R"(Column {
        id: page
        property QtObject model
        width: 396
        QuickMixControls { model: page.model }
        AudioSections { width: parent.width; model: page.model }
    })");
    EXPECT_FALSE(shown(item("quickMixControls")));  // nothing under control yet
    control(playerID);
    control(radioID);
    ASSERT_TRUE(shown(item("quickMixControls")));

    // A right-click asks for the timed mutes; it does not mute.
    click(inRow(playerID, "muteButton"), Qt::RightButton);
    EXPECT_EQ(w.renderGain(playerID), 1);
    EXPECT_FALSE(mixer().effectiveSetting(playerID).muted);
    click(inRow(playerID, "muteButton"));
    EXPECT_EQ(w.renderGain(playerID), 0);
    EXPECT_NEAR(w.played(w.speakers).peak[0], radioPeak, 5e-3);
    EXPECT_EQ(inRow(playerID, "muteButton")->property("accessibilityLabel").toString(), QStringLiteral("Unmute Player"));
    click(inRow(playerID, "muteButton"));
    EXPECT_EQ(w.renderGain(playerID), 1);

    // Solo Player: Radio goes silent, its row fades and its meter dims.
    choose(openActions(playerID), "soloItem");
    EXPECT_EQ(model().quickMix().soloID, playerID);
    EXPECT_EQ(w.renderGain(radioID), 0);
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak, 5e-3);
    EXPECT_TRUE(shown(inRow(playerID, "soloBadge")));
    EXPECT_FALSE(shown(inRow(playerID, "rowStateBadge")));
    EXPECT_DOUBLE_EQ(row(radioID)->opacity(), 0.58);
    EXPECT_DOUBLE_EQ(row(playerID)->opacity(), 1);
    EXPECT_TRUE(inRow(radioID, "rowMeter")->property("dimmed").toBool());
    EXPECT_FALSE(inRow(playerID, "rowMeter")->property("dimmed").toBool());
    EXPECT_TRUE(shown(item("endSoloButton")));

    // Quick mute silences both; the button says how to end it.
    QQuickItem* quickMute = item("quickMuteButton");
    click(quickMute);
    EXPECT_TRUE(model().quickMix().muted);
    EXPECT_EQ(w.renderGain(playerID), 0);
    EXPECT_NEAR(w.played(w.speakers).peak[0], 0, 1e-3);
    EXPECT_EQ(quickMute->property("text").toString(), QStringLiteral("Unmute"));
    EXPECT_TRUE(shown(item("endSoloButton")));  // the solo stays while the quick mute is on
    click(item("endSoloButton"));
    EXPECT_EQ(model().quickMix().soloID, std::nullopt);
    EXPECT_TRUE(model().quickMix().muted);
    click(quickMute);
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak + radioPeak, 5e-3);

    // Releasing every row hides the quick-mix buttons.
    choose(openActions(playerID), "releaseItem");
    choose(openActions(radioID), "releaseItem");
    EXPECT_FALSE(w.row(playerID)->controlling());
    EXPECT_FALSE(shown(item("quickMixControls")));
}

TEST_F(AppRow, TheControlButtonStartsAControlledSessionAndARefusalShowsTheReason) {
    loadPanel();
    QQuickItem* player = inRow(playerID, "enable-control-com.example.player");
    QQuickItem* radio = inRow(radioID, "enable-control-com.example.radio");
    ASSERT_TRUE(shown(player) && shown(radio));
    // A right-click on Control starts nothing.
    click(player, Qt::RightButton);
    click(radio, Qt::MiddleButton);
    EXPECT_FALSE(w.row(playerID)->controlling());
    EXPECT_FALSE(w.row(radioID)->controlling());
    // The first-use hint points at Player: only its button is the primary one.
    EXPECT_TRUE(QByteArray(player->metaObject()->className()).startsWith("StudioPrimaryButton"));
    EXPECT_TRUE(QByteArray(radio->metaObject()->className()).startsWith("StudioSecondaryButton"));
    EXPECT_EQ(text(item("hintText")), QStringLiteral("Click Control on Player to adjust its live volume."));

    click(player);
    EXPECT_TRUE(w.row(playerID)->controlling());
    EXPECT_EQ(w.renderGain(playerID), 1);
    EXPECT_TRUE(w.muted(w.player));  // heard only through the render path now
    EXPECT_EQ(stateOf(playerID)->badgeText(), QStringLiteral("Live"));
    EXPECT_FALSE(shown(inRow(playerID, "enable-control-com.example.player")));
    EXPECT_EQ(text(item("hintText")), QStringLiteral("Drag or scroll Player\u2019s fader to hear live balance."));
    // The scene strip now carries the quick-mix buttons.
    EXPECT_TRUE(shown(item("quickMuteButton", item("panelContextStrip"))));

    w.audio.failOperation(AudioOperation::createProcessTap, 1852797029, FaultRepeat::once);
    click(inRow(radioID, "enable-control-com.example.radio"));
    EXPECT_FALSE(w.row(radioID)->controlling());
    QQuickItem* notice = item("recoveryNotice");
    ASSERT_TRUE(shown(notice));
    EXPECT_EQ(notice->property("message").toString(),
              QStringLiteral("Access app audio failed (Simulation: operation not allowed). Control is unavailable."));
}

}  // namespace
}  // namespace tonlark::testing
