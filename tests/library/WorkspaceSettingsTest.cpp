/*
 * Checks how a workspace stores volume, equalizer and limiter settings per application, keeps its
 * list of known applications, and reports changes. The tests open a workspace over the fixture's
 * in-memory store, call a setter, then compare the workspace's own answer with a fresh read of
 * that store. Revision counters, the callback log and the number of writes show whether a call had
 * any effect.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/EqualizerPreferences.h"
#include "core/LimiterPreferences.h"
#include "core/VolumePreferences.h"
#include "tests/library/WorkspaceTesting.h"

namespace tonlark {
namespace {

using testing::WorkspaceTest;

constexpr const char* app = "com.example.a";

class WorkspaceSettings : public WorkspaceTest {
protected:
    VolumeSetting stored(const std::string& id = app) { return storedSetting(id); }
};

TEST_F(WorkspaceSettings, WithoutCallsMixSetSettingStoresTheCleanedValues) {
    MixerWorkspace& ws = open();
    QSignalSpy revision(&ws, &MixerWorkspace::settingsRevisionUpdated);
    VolumeSetting seenInCallback;
    // This replaces the logging callback installed by open(), so it has to add its own entry to
    // the log.
    ws.changed = [&] {
        calls.push_back("changed");
        seenInCallback = stored();  // saved before the callback runs
    };
    // The arguments run mute, volume, balance, while VolumeSetting takes volume, mute, balance.
    // Volume 1.5 is cut to 1 and balance -3 to -1.
    ws.setSetting(app, true, 1.5, -3);
    const VolumeSetting expected(1, true, -1);
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(seenInCallback, expected);
    EXPECT_EQ(ws.effectiveSetting(app), expected);
    EXPECT_EQ(ws.settingsRevision(), 1);
    EXPECT_EQ(revision.count(), 1);
    EXPECT_EQ(calls, Calls{"changed"});
}

TEST_F(WorkspaceSettings, SetVolumeCleansTheVolumeAndKeepsMuteAndBalance) {
    MixerWorkspace& ws = open();
    // Written straight to the store after open(), so mute and balance can survive only if
    // setVolume reads them from there and not from a copy made at start-up.
    VolumePreferences(defaults).set(VolumeSetting(0.8, true, 0.25), app);
    ws.setVolume(app, 1.5);
    EXPECT_EQ(stored(), VolumeSetting(1, true, 0.25));
    // NaN leaves the volume at 1 but still counts as a call: the three calls give revision 3 and
    // three log entries.
    ws.setVolume(app, std::nan(""));
    EXPECT_EQ(stored(), VolumeSetting(1, true, 0.25));
    ws.setVolume(app, -2);
    EXPECT_EQ(stored(), VolumeSetting(0, true, 0.25));
    EXPECT_EQ(ws.settingsRevision(), 3);
    EXPECT_EQ(calls, (Calls{"changed", "changed", "changed"}));
}

TEST_F(WorkspaceSettings, EqualizerIsCachedAfterTheFirstRead) {
    MixerWorkspace& ws = open();
    EXPECT_EQ(ws.equalizer(app), EqualizerSettings{});
    // The store changes behind the workspace's back: the cached value is kept.
    EqualizerPreferences(defaults).set(EqualizerSettings(3, 0, 0), app);
    EXPECT_EQ(ws.equalizer(app), EqualizerSettings{});

    QSignalSpy revision(&ws, &MixerWorkspace::equalizerRevisionUpdated);
    ws.setEqualizer(app, 9, -1, 2);  // cleaned: the low band is clamped
    // The setter refreshes the cache as well as the store; otherwise this would still return the
    // first value read.
    EXPECT_EQ(ws.equalizer(app), EqualizerSettings(6, -1, 2));
    EXPECT_EQ(EqualizerPreferences(defaults).settings(app), EqualizerSettings(6, -1, 2));
    EXPECT_EQ(ws.equalizerRevision(), 1);
    EXPECT_EQ(revision.count(), 1);
    EXPECT_EQ(calls, Calls{"changed"});
}

TEST_F(WorkspaceSettings, ProcessScopedEqualizerIsIgnoredEntirely) {
    MixerWorkspace& ws = open();
    // Resets the write count, so that the check below sees just what setEqualizer writes.
    newWrites();
    ws.setEqualizer("pid:42:7", 3, 3, 3);
    EXPECT_EQ(newWrites(), 0);
    EXPECT_EQ(ws.equalizerRevision(), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ws.equalizer("pid:42:7"), EqualizerSettings{});
}

TEST_F(WorkspaceSettings, SetLimiterAlwaysRaisesItsRevision) {
    MixerWorkspace& ws = open();
    ws.setLimiter(app, true, -30, 5000);
    EXPECT_EQ(ws.limiterPreferences().settings(app), LimiterSettings(true, -12, 1000));
    newWrites();
    // A process-scoped id is not saved here either, but unlike setEqualizer this call still raises
    // the revision and runs changed, hence 2 below.
    ws.setLimiter("pid:42:7", true, -6, 100);
    EXPECT_EQ(newWrites(), 0);
    EXPECT_EQ(ws.limiterPreferences().settings("pid:42:7"), LimiterSettings{});
    EXPECT_EQ(ws.limiterRevision(), 2);
    EXPECT_EQ(calls, (Calls{"changed", "changed"}));
}

TEST_F(WorkspaceSettings, RememberAppWritesOnlyNewApplicationsWhichKeepTheirFirstName) {
    MixerWorkspace& ws = open();
    QSignalSpy spy(&ws, &MixerWorkspace::libraryUpdated);
    ws.rememberApp(app, "A");
    EXPECT_EQ(newWrites(), 1);
    ws.rememberApp(app, "A");
    ws.rememberApp("pid:42:7", "Helper");
    EXPECT_EQ(newWrites(), 0);
    // The id alone decides whether an application is known, so another name for it causes no write
    // and no signal.
    ws.rememberApp(app, "A's helper");
    EXPECT_EQ(newWrites(), 0);
    EXPECT_EQ(storedLibrary().apps, (std::vector<MixerApp>{{app, "A"}}));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(WorkspaceSettings, RememberAppKeepsTheLibrarySavable) {
    MixerWorkspace& ws = open();
    // The byte ff cannot occur in UTF-8, so it is replaced by U+FFFD, the bytes ef bf bd. An id is
    // not repaired: c3 lacks its second byte, and that application is left out.
    ws.rememberApp(app, "Bad \xff name");
    ws.rememberApp("com.example.\xc3", "Broken id");
    EXPECT_EQ(ws.library().apps, (std::vector<MixerApp>{{app, "Bad \xef\xbf\xbd name"}}));
    EXPECT_EQ(storedLibrary(), ws.library());
    // A later change is saved too.
    ws.rememberApp("com.example.b", "B");
    EXPECT_EQ(storedLibrary(), ws.library());
}

}  // namespace
}  // namespace tonlark
