/*
 * Checks what a workspace loads when it is built, which stored data it repairs on the way, and how
 * ducking settings are saved and announced afterwards. Tests seed the in-memory store before
 * open(), as the workspace reads it during construction. The write count tells a plain load from
 * one that also saves, and the callback log tells key ducking changes from the rest.
 */
#include <gtest/gtest.h>

#include "core/StoredJson.h"
#include "tests/library/WorkspaceTesting.h"

namespace tonlark {
namespace {

using testing::WorkspaceTest;

class WorkspaceStartup : public WorkspaceTest {};

TEST_F(WorkspaceStartup, EmptyDatabaseGivesDefaultsAndWritesNothing) {
    MixerWorkspace& ws = open();
    EXPECT_EQ(ws.library(), MixerLibrary{});
    EXPECT_EQ(ws.listening(), ListeningSettings{});
    EXPECT_EQ(ws.ducking(), DuckingSettings{});
    EXPECT_FALSE(ws.quickMuteShortcut());
    EXPECT_FALSE(ws.appliedSceneID() || ws.callsSceneID() || ws.sceneUndo() || ws.activeDeviceUID());
    EXPECT_TRUE(ws.callSettings().empty());
    EXPECT_TRUE(ws.shortcutFailures().empty());
    EXPECT_EQ(ws.settingsRevision() + ws.equalizerRevision() + ws.limiterRevision() + ws.userSceneApplyTick(), 0);
    EXPECT_FALSE(ws.shortcutsActive());
    EXPECT_EQ(defaults.writeCount(), 0);
}

TEST_F(WorkspaceStartup, LoadsStoredLibraryListeningDuckingAndChord) {
    MixerLibrary library = twoApps();
    library.groups.push_back(AppGroup::named("Band"));
    storeLibrary(library);
    ListeningSettings listening;
    listening.volumeKeys = true;
    storeListening(listening);
    DuckingSettings ducking;
    ducking.enabled = true;
    ducking.sourceID = "com.example.voice";
    ducking.attenuation = 7;  // out of range: read back clamped
    writeStoredJson(defaults, "duckingSettings.v1", ducking);
    writeStoredJson(defaults, "quickMuteShortcut.v1", ShortcutChord{46, ShortcutChord::control});
    // Taken after the seeding, so the final check counts only what loading writes. Clamping the
    // attenuation from 7 to 1 happens in memory and is not saved back.
    const int before = defaults.writeCount();

    MixerWorkspace& ws = open();
    EXPECT_EQ(ws.library(), library);
    EXPECT_TRUE(ws.listening().volumeKeys);
    EXPECT_TRUE(ws.ducking().enabled);
    EXPECT_EQ(ws.ducking().sourceID, "com.example.voice");
    EXPECT_EQ(ws.ducking().attenuation, 1);
    EXPECT_EQ(ws.quickMuteShortcut(), (ShortcutChord{46, ShortcutChord::control}));
    EXPECT_EQ(defaults.writeCount(), before);
}

TEST_F(WorkspaceStartup, UndecodableDuckingAndChordGiveDefaults) {
    // This is valid JSON but an array where an object is expected; the chord below is not JSON at
    // all. Both fall back to defaults without an error.
    defaults.setData("duckingSettings.v1", std::string(R"([{"enabled":true}])"));
    defaults.setData("quickMuteShortcut.v1", std::string("not json"));
    MixerWorkspace& ws = open();
    EXPECT_EQ(ws.ducking(), DuckingSettings{});
    EXPECT_FALSE(ws.quickMuteShortcut());
    // The unreadable bytes stay in the store: loading neither removes nor overwrites them.
    EXPECT_EQ(*defaults.data("quickMuteShortcut.v1"), UserDefaults::Data({'n', 'o', 't', ' ', 'j', 's', 'o', 'n'}));
}

TEST_F(WorkspaceStartup, DropsDeviceScenesWhoseSceneIsGone) {
    MixerLibrary library;
    library.scenes.push_back(AudioScene::make("Evening", {}, {}));
    storeLibrary(library);
    ListeningSettings listening;
    listening.deviceScenes["speakers"] = library.scenes[0].id;
    // A random id matches no scene in the library, so this entry has to go while the one for the
    // speakers stays.
    listening.deviceScenes["headphones"] = Uuid::random();
    storeListening(listening);
    // Discards the two seeding writes, so the 1 below is the single save of the reduced listening
    // settings.
    newWrites();

    MixerWorkspace& ws = open();
    const std::map<std::string, Uuid> kept{{"speakers", library.scenes[0].id}};
    EXPECT_EQ(ws.listening().deviceScenes, kept);
    EXPECT_EQ(storedListening().deviceScenes, kept);
    EXPECT_EQ(newWrites(), 1);

    // Every entry names a scene now: the next start writes nothing.
    workspace.reset();
    // The old workspace is dropped first because open() builds the new one before replacing the
    // pointer, and both would briefly exist.
    open();
    EXPECT_EQ(newWrites(), 0);
}

class WorkspaceDucking : public WorkspaceTest {};

TEST_F(WorkspaceDucking, OnlyKeyFieldsCallDuckingChanged) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*change)(DuckingSettings&);
        // True where the change must reach duckingChanged: the switch, the source and the target
        // groups. Levels and times are stored without that call.
        bool keyChange;
    };
    const Case cases[] = {
        {"attenuation", [](DuckingSettings& d) { d.attenuation = 0.5; }, false},
        {"threshold, attack, hold, release",
         [](DuckingSettings& d) {
             d.thresholdDB = -30;
             d.attack = 1;
             d.hold = 2;
             d.release = 3;
         },
         false},
        {"enabled", [](DuckingSettings& d) { d.enabled = true; }, true},
        {"source", [](DuckingSettings& d) { d.sourceID = "com.example.voice"; }, true},
        {"targets", [](DuckingSettings& d) { d.targetGroups.insert(Uuid::random()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh store and log, each case would start from the settings and calls of the
        // one before it.
        defaults = MemoryUserDefaults();
        calls.clear();
        MixerWorkspace& ws = open();
        DuckingSettings settings = ws.ducking();
        c.change(settings);
        ws.setDucking(settings);
        EXPECT_EQ(ws.ducking(), settings);
        EXPECT_EQ(readStoredJson<DuckingSettings>(defaults, "duckingSettings.v1"), settings);
        // The whole log is compared, so this also proves that a key change calls duckingChanged
        // once and that changed never runs.
        EXPECT_EQ(calls, c.keyChange ? Calls{"duckingChanged"} : Calls{});
    }
}

TEST_F(WorkspaceDucking, StoresTheNormalisedFormAndNotifiesOnlyOnChange) {
    MixerWorkspace& ws = open();
    QSignalSpy spy(&ws, &MixerWorkspace::duckingUpdated);

    // Setting an equal value sends no signal and no callback.
    ws.setDucking(ws.ducking());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(defaults.hasObject("duckingSettings.v1"));  // written all the same

    DuckingSettings settings;
    settings.sourceID = "pid:42:1000";  // one process run: never kept
    // Becomes 0. The process source is dropped, so hold is the field that really changes:
    // duckingUpdated fires once, but duckingChanged does not.
    settings.hold = -1;
    ws.setDucking(settings);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(ws.ducking().sourceID);
    EXPECT_EQ(ws.ducking().hold, 0);
    EXPECT_TRUE(calls.empty());  // the source was absent before and is absent after
}

}  // namespace
}  // namespace tonlark
