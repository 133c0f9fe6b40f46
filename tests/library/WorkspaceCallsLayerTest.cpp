#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "core/VolumePreferences.h"
#include "tests/library/WorkspaceTesting.h"

namespace tonlark {
namespace {

using testing::WorkspaceTest;

constexpr const char* app = "com.example.a";

class WorkspaceCallsLayer : public WorkspaceTest {
protected:
    VolumeSetting stored(const std::string& id = app) { return storedSetting(id); }

    // A running Calls mix whose entry for `app` is {0.2, unmuted, 0}, over a stored {0.8, unmuted, 0}.
    MixerWorkspace& openWithCallsMix() {
        MixerLibrary library = twoApps();
        library.rememberApp("com.example.call", "Call");
        const auto callsScene = library.makeCallsMix("com.example.call", app, 0, 0);
        library.scenes[0].apps[app] = VolumeSetting(0.2, false, 0);
        storeLibrary(library);
        VolumePreferences(defaults).set(VolumeSetting(0.8, false, 0), app);
        MixerWorkspace& ws = open();
        ws.startCallMix(*callsScene);
        calls.clear();
        return ws;
    }
};

TEST_F(WorkspaceCallsLayer, DuringCallsMixTheStoredSettingTakesOnlyTheChangedFields) {
    MixerWorkspace& ws = openWithCallsMix();
    EXPECT_EQ(ws.effectiveSetting(app), VolumeSetting(0.2, false, 0));

    // Only the mute changes: the mix's volume of 0.2 stays out of the stored setting.
    ws.setSetting(app, true, 0.2, 0);
    EXPECT_EQ(ws.callSettings().at(app), VolumeSetting(0.2, true, 0));
    EXPECT_EQ(stored(), VolumeSetting(0.8, true, 0));
    EXPECT_EQ(ws.effectiveSetting(app), VolumeSetting(0.2, true, 0));
}

TEST_F(WorkspaceCallsLayer, DuringCallsMixAMovedFaderReachesBothLayers) {
    MixerWorkspace& ws = openWithCallsMix();
    QSignalSpy callSpy(&ws, &MixerWorkspace::callSettingsUpdated);
    ws.setSetting(app, false, 0.5, 0);
    EXPECT_EQ(ws.callSettings().at(app), VolumeSetting(0.5, false, 0));
    EXPECT_EQ(stored(), VolumeSetting(0.5, false, 0));
    ws.setSetting(app, true, 0.5, 0);
    EXPECT_EQ(ws.callSettings().at(app), VolumeSetting(0.5, true, 0));
    EXPECT_EQ(stored(), VolumeSetting(0.5, true, 0));
    EXPECT_EQ(callSpy.count(), 2);
    EXPECT_EQ(ws.settingsRevision(), 2);
    EXPECT_EQ(calls, (Calls{"changed", "changed"}));
}

// The mix's entry is cleaned like every other setting: a non-finite volume would stop every
// later save of the library, and an out-of-range one would make a scene saved during the call
// read as modified right after it is applied.
TEST_F(WorkspaceCallsLayer, DuringCallsMixTheEntryTakesCleanedValues) {
    struct Case {
        double volume;
        double balance;
        VolumeSetting entry;
    };
    const Case cases[] = {
        {std::nan(""), 0, VolumeSetting(1, false, 0)},
        {1.5, 0, VolumeSetting(1, false, 0)},
        {0.5, 3, VolumeSetting(0.5, false, 1)},
        {0.5, -std::numeric_limits<double>::infinity(), VolumeSetting(0.5, false, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.volume << ", " << c.balance);
        workspace.reset();
        for (const auto& entry : std::map(defaults.values())) defaults.remove(entry.first);
        MixerWorkspace& ws = openWithCallsMix();
        ws.setSetting(app, false, c.volume, c.balance);
        EXPECT_EQ(ws.callSettings().at(app), c.entry);
        EXPECT_EQ(ws.effectiveSetting(app), c.entry);

        ws.saveScene("During the call");
        EXPECT_EQ(storedLibrary(), ws.library());
        const Uuid saved = ws.library().scenes.back().id;
        ws.applySavedScene(saved);
        EXPECT_EQ(ws.appliedSceneID(), saved);
        EXPECT_FALSE(ws.appliedSceneHasDrifted());
    }
}

TEST_F(WorkspaceCallsLayer, SetVolumeCleansKeepsTheMuteAndFollowsTheCallsEntry) {
    MixerWorkspace& ws = openWithCallsMix();
    VolumePreferences(defaults).set(VolumeSetting(0.8, true, 0.25), app);
    ws.setVolume(app, 1.5);
    EXPECT_EQ(stored(), VolumeSetting(1, true, 0.25));
    EXPECT_EQ(ws.callSettings().at(app), VolumeSetting(1, false, 0));
    EXPECT_EQ(ws.settingsRevision(), 1);
    EXPECT_EQ(calls, Calls{"changed"});

    ws.setVolume("com.example.b", std::nan(""));  // not in the mix: the default volume
    EXPECT_EQ(stored("com.example.b"), VolumeSetting(1, false, 0));
    EXPECT_FALSE(ws.callSettings().contains("com.example.b"));
}

}  // namespace
}  // namespace tonlark
