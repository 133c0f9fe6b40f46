#include <gtest/gtest.h>

#include <cmath>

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
