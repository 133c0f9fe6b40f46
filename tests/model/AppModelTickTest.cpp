/*
 * Checks what one tick of the AppModel makes of the measured sound: activity levels, the latest
 * sound, row status, and the sorting of rows into playing, recent and waiting. Rows enter through
 * discovery in the first round, and later rounds measure them and sort them again. Advancing the
 * world moves the simulated audio along with the clock, while advancing the scheduler alone moves
 * only time and so imitates audio that has stalled. The last test calls the static list rules
 * directly with rows built by hand.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ModelWorld.h"

namespace tonlark {
namespace {

using testing::appProcess;
using testing::ModelWorld;
using testing::modelScenario;

// Keeps the order of the list, so comparing the result checks sorting as well as membership.
std::vector<std::string> names(const AppModel::RowList& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row->name());
    return out;
}

TEST(AppModelTick, ActivityLevelFollowsThePeakInFifteenDecibelSteps) {
    // The values fit steps that begin at -60 dB. A peak of 0.01 is -40 dB, 20 dB above that floor,
    // so one full step has passed and the level is 2. A peak of 2.0 is about +6 dB and would reach
    // 5, but the level is capped at 4. NaN and infinity count as no activity.
    const std::vector<std::pair<float, int>> cases{
        {0.0009f, 0}, {0.001f, 1}, {0.005f, 1}, {0.01f, 2}, {0.1f, 3}, {0.5f, 4}, {2.0f, 4},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 0}};
    for (const auto& [peak, level] : cases) EXPECT_EQ(AppModel::activityLevel(peak), level) << peak;
}

TEST(AppModelTick, SoundingRowsPlayAndTheLouderOfTwoNewSoundsIsTheLatest) {
    ModelWorld w(modelScenario({appProcess(401, "com.example.quiet", "Quiet", -30),
                                appProcess(402, "com.example.loud", "Loud", -6),
                                appProcess(403, "com.example.silent", "Silent", -12, true)}));
    AppModel& model = w.makeModel();
    model.startMonitoring();
    w.scheduler.runDue();
    QSignalSpy latest(&model, &AppModel::latestSoundUpdated);
    w.round();
    ASSERT_TRUE(model.latestSound());
    EXPECT_EQ(model.latestSound()->id, "com.example.loud");
    EXPECT_EQ(model.latestSound()->date, w.clock.now());
    EXPECT_EQ(latest.count(), 1);
    // The order follows the name, not the loudness, which only decides the latest sound.
    EXPECT_EQ(names(model.playing()), (std::vector<std::string>{"Loud", "Quiet"}));
    EXPECT_EQ(names(model.waiting()), (std::vector<std::string>{"Silent"}));
    EXPECT_TRUE(model.audioCallbacksObserved());
    const auto& silent = model.rows().at("com.example.silent");
    EXPECT_EQ(silent->status(), "No sound detected");  // callbacks run; the silence shows as activity
    w.advance(0.3);  // the shown activity and the status icon's level refresh every 0.3 s
    EXPECT_EQ(model.statusActivityLevel(), 4);
    EXPECT_TRUE(model.rows().at("com.example.loud")->activity().lastSound.has_value());
    EXPECT_EQ(latest.count(), 1);  // nothing started to sound since

    // The loud application goes quiet: two seconds later it is recent, not playing.
    w.audio.setProcessSound(w.process(402), testing::silence());
    // The 2.2 s take the last sound past the two-second limit and leave time for a round to move
    // the row.
    w.advance(2.2);
    EXPECT_EQ(names(model.playing()), (std::vector<std::string>{"Quiet"}));
    EXPECT_EQ(names(model.recent()), (std::vector<std::string>{"Loud"}));
}

TEST(AppModelTick, ASessionWithoutCallbacksForMoreThanFiveSecondsAsksToCheckAccess) {
    ModelWorld w(modelScenario({appProcess(401, "com.example.player", "Player")}));
    AppModel& model = w.makeModel();
    model.startMonitoring();
    w.scheduler.runDue();
    w.round();
    const auto& row = model.rows().at("com.example.player");
    ASSERT_EQ(row->status(), "No sound detected");
    const double lastProgress = model.lastCallback().at("com.example.player").lastProgress;
    // The audio stops delivering cycles; only the clock moves on.
    w.scheduler.advance(5.0 - (w.clock.uptime() - lastProgress) - 0.05);
    EXPECT_EQ(row->status(), "No sound detected");
    w.scheduler.advance(0.2);
    EXPECT_EQ(row->status(), "No audio received \u00B7 check access");
    EXPECT_TRUE(model.monitors().contains("com.example.player"));  // a metering session is not stopped
}

TEST(AppModelTick, RowsSortByNameWithNumbersByValueAndKeepTheirOrderWhileTheUserDrags) {
    ModelWorld w(modelScenario({appProcess(401, "com.example.ten", "track 10"),
                                appProcess(402, "com.example.two", "Track 2"),
                                appProcess(403, "com.example.alpha", "Alpha")}));
    AppModel& model = w.makeModel();
    model.startMonitoring();
    w.scheduler.runDue();
    w.round();
    // 2 sorts before 10 because digits compare as a number, and "Track" and "track" compare
    // without regard to case. A plain byte comparison would put "Track 2" and "track 10" apart for
    // the wrong reason.
    EXPECT_EQ(names(model.playing()), (std::vector<std::string>{"Alpha", "Track 2", "track 10"}));

    const auto alpha = model.rows().at("com.example.alpha");
    // While a row is being dragged the lists must not change under the user, although Alpha stops
    // sounding and would otherwise move to recent.
    alpha->setIsInteracting(true);
    w.audio.setProcessSound(w.process(403), testing::silence());
    QSignalSpy playing(&model, &AppModel::playingUpdated);
    w.advance(2.5);
    EXPECT_EQ(playing.count(), 0);
    EXPECT_EQ(names(model.playing()), (std::vector<std::string>{"Alpha", "Track 2", "track 10"}));
    EXPECT_FALSE(alpha->measuredActivity().isSounding(w.clock.now()));  // meters still move
    alpha->setIsInteracting(false);
    // The first round after the release applies the held-back change, in a single signal.
    w.round();
    EXPECT_EQ(playing.count(), 1);
    EXPECT_EQ(names(model.playing()), (std::vector<std::string>{"Track 2", "track 10"}));
    EXPECT_EQ(names(model.recent()), (std::vector<std::string>{"Alpha"}));
    // Unchanged lists are not stored again.
    w.round();
    EXPECT_EQ(playing.count(), 1);
}

TEST(AppModelTick, WaitingRowsAndListIdentity) {
    ModelWorld w(modelScenario({appProcess(401, "com.example.player", "Player")}));
    AudioSource source{"com.example.player", "Player", std::nullopt, {}, "app", true, std::nullopt};
    // Both rows come from the same source, so they have equal contents but are separate objects.
    // The identity checks at the end rely on this.
    auto a = std::make_shared<SourceRow>(source, w.clock);
    auto b = std::make_shared<SourceRow>(source, w.clock);
    const Date now = w.clock.now();
    EXPECT_TRUE(AppModel::isWaitingRow(*a, now));
    a->measuredActivity().record(0.5f, now.addingSeconds(-299.9));
    EXPECT_FALSE(AppModel::isWaitingRow(*a, now));
    // Exactly 300 s is already waiting, while 299.9 s is not. The call also shows that record
    // accepts a sound time older than the one it holds.
    a->measuredActivity().record(0.5f, now.addingSeconds(-300));
    EXPECT_TRUE(AppModel::isWaitingRow(*a, now));
    a->measuredActivity().record(0.5f, now.addingSeconds(10));
    EXPECT_FALSE(AppModel::isWaitingRow(*a, now));  // a sound in the future counts as recent

    EXPECT_TRUE(AppModel::sameRows({a, b}, {a, b}));
    EXPECT_FALSE(AppModel::sameRows({a, b}, {b, a}));
    EXPECT_FALSE(AppModel::sameRows({a}, {a, b}));
    // Rows are compared by pointer, so a rebuilt row with the same source counts as a change to
    // the list.
    EXPECT_FALSE(AppModel::sameRows({a}, {std::make_shared<SourceRow>(source, w.clock)}));  // equal is not same
}

}  // namespace
}  // namespace tonlark
