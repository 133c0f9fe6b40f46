/*
 * Checks how the workspace creates, edits, mutes, fills and deletes groups, and what each
 * operation does to the rest of its state. The tests look at four effects side by side: the live
 * library, the stored copy, the recorded callbacks and the registered hot keys. newWrites() counts
 * the writes since it was last called, so it is often called once just to reset the count before
 * the step under test. Snapshots from shortcuts() serve the same end for hot keys: an equal
 * snapshot afterwards means they were not rebuilt.
 */
#include <gtest/gtest.h>

#include "core/StoredJson.h"
#include "tests/library/WorkspaceTesting.h"

namespace tonlark {

namespace {

using testing::WorkspaceTest;

constexpr const char* appA = "com.example.a";

class WorkspaceGroups : public WorkspaceTest {
protected:
    static constexpr ShortcutChord bandChord{2, ShortcutChord::control};

    // A workspace with the applications A and B and one group "Band" holding A, whose chord
    // is registered.
    MixerWorkspace& openWithGroup() {
        // The library has to be stored before open(), which loads it. The bare newWrites() at the
        // end discards the writes of the setup, so tests count from zero.
        MixerLibrary library = twoApps();
        library.groups.push_back(AppGroup::named("Band"));
        library.groups[0].members = {appA};
        library.groups[0].shortcut = bandChord;
        storeLibrary(library);
        MixerWorkspace& ws = open();
        activateHotKeys();
        newWrites();
        return ws;
    }
    bool registered(const ShortcutChord& chord) const {
        return hotKeys.registeredID(chord.keyCode, chord.modifiers).has_value();
    }
    // Refers to the first group of the live library. Tests copy it before editing, and after that
    // group is deleted the same call would yield whichever group moved to the front.
    const AppGroup& band() const { return workspace->library().groups.at(0); }
};

TEST_F(WorkspaceGroups, CreateGroupTrimsTheNameAndRefusesAnEmptyOne) {
    MixerWorkspace& ws = open();
    bool savedBeforeCallback = false;
    // Replaces the recorder that fills calls, so it has to push "changed" itself. Comparing the
    // stored library with the live one inside the callback shows whether the save came first.
    ws.changed = [&] {
        calls.push_back("changed");
        savedBeforeCallback = storedLibrary() == workspace->library();
    };
    ws.createGroup(" \t Drums \n");
    ASSERT_EQ(ws.library().groups.size(), 1u);
    const AppGroup& group = ws.library().groups[0];
    EXPECT_EQ(group.name, "Drums");
    EXPECT_FALSE(group.preset);
    EXPECT_TRUE(group.members.empty());
    EXPECT_EQ(group.setting, VolumeSetting(1, false, 0));
    EXPECT_FALSE(group.shortcut);
    EXPECT_TRUE(savedBeforeCallback);
    EXPECT_EQ(calls, Calls{"changed"});

    newWrites();
    ws.createGroup(" \u3000\n ");  // an ideographic space is white space too
    EXPECT_EQ(ws.library().groups.size(), 1u);
    EXPECT_EQ(newWrites(), 0);
    EXPECT_EQ(calls.size(), 1u);
}

// A name that is not UTF-8 is repaired, so the library can still be saved.
TEST_F(WorkspaceGroups, NamesThatAreNotUtf8AreRepairedSoTheLibraryStillSaves) {
    MixerWorkspace& ws = open();
    const std::string broken = "Caf\xe9 \xff";
    // Each byte that cannot be decoded becomes one U+FFFD: \xe9 is followed by a space instead of
    // a continuation byte, and \xff never occurs in UTF-8. The valid text around them stays.
    const std::string repaired = "Caf\uFFFD \uFFFD";

    ws.createGroup(broken);
    ASSERT_EQ(ws.library().groups.size(), 1u);
    EXPECT_EQ(ws.library().groups[0].name, repaired);
    EXPECT_EQ(storedLibrary(), ws.library());

    AppGroup group = ws.library().groups[0];
    // \xc3 opens a two-byte sequence that the end of the string cuts short. The leading space is
    // trimmed in the same update, so repair and trimming both apply.
    group.name = " Band \xc3";
    ws.updateGroup(group);
    EXPECT_EQ(ws.library().groups[0].name, "Band \uFFFD");
    EXPECT_EQ(storedLibrary(), ws.library());

    ws.saveScene(broken);
    ASSERT_EQ(ws.library().scenes.size(), 1u);
    EXPECT_EQ(ws.library().scenes[0].name, repaired);
    EXPECT_EQ(storedLibrary(), ws.library());

    AudioScene scene = ws.library().scenes[0];
    // \x80 is a continuation byte with nothing before it, the remaining kind of broken input tried
    // here.
    scene.name = "\x80Night";
    ws.updateScene(scene);
    EXPECT_EQ(ws.library().scenes[0].name, "\uFFFDNight");
    EXPECT_EQ(storedLibrary(), ws.library());

    // Later saves go through as well.
    ws.createGroup("Drums");
    EXPECT_EQ(storedLibrary().groups.size(), 2u);
}

TEST_F(WorkspaceGroups, UpdateGroupReplacesTheGroupAndReregistersOnlyForANewChord) {
    MixerWorkspace& ws = openWithGroup();
    AppGroup copy = band();
    copy.name = "  Loud band ";
    copy.setting = VolumeSetting(0.5, false, 0);
    const Shortcuts before = shortcuts();
    ws.updateGroup(copy);
    EXPECT_EQ(band().name, "Loud band");
    EXPECT_EQ(band().setting.volume, 0.5);
    // The new name and the new volume reach the store in a single write.
    EXPECT_EQ(newWrites(), 1);
    EXPECT_EQ(shortcuts(), before);  // the chord did not change: no rebuild

    const ShortcutChord other{3, ShortcutChord::command};
    copy = band();
    // The same copy now steps through a new chord, no chord and the first chord again. After each
    // replacement the old chord must no longer be registered, or one group would answer to two.
    copy.shortcut = other;
    ws.updateGroup(copy);
    EXPECT_TRUE(registered(other));
    EXPECT_FALSE(registered(bandChord));
    copy.shortcut.reset();
    ws.updateGroup(copy);
    EXPECT_FALSE(registered(other));
    EXPECT_TRUE(shortcuts().empty());
    copy.shortcut = bandChord;
    ws.updateGroup(copy);
    EXPECT_TRUE(registered(bandChord));
    // One callback for each of the four updates, whether or not the chord changed.
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_EQ(storedLibrary(), ws.library());
}

TEST_F(WorkspaceGroups, UpdateGroupIgnoresAnEmptyNameAndAnUnknownGroup) {
    MixerWorkspace& ws = openWithGroup();
    const MixerLibrary before = ws.library();
    AppGroup copy = band();
    copy.name = "   ";
    // A valid change beside the empty name shows that the update is refused as a whole: the mute
    // must not get through alone.
    copy.setting.muted = true;
    ws.updateGroup(copy);
    // This group is never put in the library, so neither the update nor the toggle finds its id.
    AppGroup stranger = AppGroup::named("Stranger");
    ws.updateGroup(stranger);
    ws.toggleGroupMute(stranger.id);
    EXPECT_EQ(ws.library(), before);
    EXPECT_EQ(newWrites(), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(WorkspaceGroups, ToggleGroupMuteTwiceReturnsToTheStart) {
    MixerWorkspace& ws = openWithGroup();
    QSignalSpy spy(&ws, &MixerWorkspace::libraryUpdated);
    const Shortcuts before = shortcuts();
    ws.toggleGroupMute(band().id);
    EXPECT_TRUE(band().setting.muted);
    EXPECT_TRUE(storedLibrary().groups[0].setting.muted);
    // The press takes the same path as the direct call above, so the two toggles cancel out yet
    // still make two writes and two signals.
    EXPECT_TRUE(hotKeys.press(bandChord.keyCode, bandChord.modifiers));  // the group's hot key
    EXPECT_FALSE(band().setting.muted);
    EXPECT_EQ(newWrites(), 2);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(calls, (Calls{"changed", "changed"}));
    EXPECT_EQ(shortcuts(), before);
}

TEST_F(WorkspaceGroups, AssignAppToGroupSavesAndCallsBackEvenWithoutAChange) {
    MixerWorkspace& ws = openWithGroup();
    ws.createGroup("Other");
    const Uuid other = ws.library().groups[1].id;
    calls.clear();
    newWrites();
    QSignalSpy spy(&ws, &MixerWorkspace::libraryUpdated);

    // Assigning moves the application: it leaves Band in the same step, with no separate removal.
    ws.assignAppToGroup(appA, other);
    EXPECT_TRUE(band().members.empty());
    EXPECT_EQ(ws.library().groups[1].members, std::set<std::string>{appA});
    ws.assignAppToGroup("com.example.unknown", other);
    EXPECT_EQ(ws.library().groups[1].members, std::set<std::string>{appA});
    // No target group means the application is taken out of the one it is in.
    ws.assignAppToGroup(appA, std::nullopt);
    EXPECT_TRUE(ws.library().groups[1].members.empty());

    // Three calls give three writes and three callbacks, but two signals, since the signal follows
    // a real change of the library.
    EXPECT_EQ(newWrites(), 3);
    EXPECT_EQ(spy.count(), 2);  // the unknown application changed nothing
    EXPECT_EQ(calls, (Calls{"changed", "changed", "changed"}));
}

TEST_F(WorkspaceGroups, DeletingADuckingTargetUpdatesDuckingFirst) {
    MixerWorkspace& ws = openWithGroup();
    ws.createGroup("Kept");
    // Both ids are copied now, because band() names a different group once the first one is
    // deleted.
    const Uuid band_ = band().id, kept = ws.library().groups[1].id;
    MixerLibrary library = ws.library();
    DuckingSettings ducking;
    ducking.enabled = true;
    ducking.sourceID = "com.example.voice";
    ducking.targetGroups = {band_, kept};
    ws.setDucking(ducking);
    calls.clear();
    bool duckingSavedFirst = false;
    ws.duckingChanged = [&] {
        calls.push_back("duckingChanged");
        // Reads the stored settings and not ws.ducking(), so the flag turns true only if the
        // reduced target set was saved before the callback ran.
        duckingSavedFirst = readStoredJson<DuckingSettings>(defaults, "duckingSettings.v1")->targetGroups ==
                            std::set<Uuid>{kept};
    };

    ws.deleteGroup(band_);
    EXPECT_EQ(ws.library().groups.size(), 1u);
    EXPECT_EQ(ws.ducking().targetGroups, std::set<Uuid>{kept});
    EXPECT_TRUE(duckingSavedFirst);
    EXPECT_EQ(storedLibrary(), ws.library());
    EXPECT_EQ(calls, (Calls{"duckingChanged", "changed"}));

    // The group's chord is free again: another group can take it.
    EXPECT_FALSE(registered(bandChord));
    AppGroup keptGroup = ws.library().groups[0];
    keptGroup.shortcut = bandChord;
    ws.updateGroup(keptGroup);
    EXPECT_TRUE(registered(bandChord));
    EXPECT_TRUE(ws.shortcutFailures().empty());
}

TEST_F(WorkspaceGroups, DeletingAnotherGroupLeavesDuckingAndScenesLoseItsLevel) {
    MixerLibrary library = twoApps();
    library.groups = {AppGroup::named("Band"), AppGroup::named("Voices")};
    library.scenes.push_back(AudioScene::make(
        "Live", {}, {{library.groups[0].id, VolumeSetting(0.5, false)}, {library.groups[1].id, VolumeSetting()}}));
    storeLibrary(library);
    DuckingSettings ducking;
    ducking.targetGroups = {library.groups[1].id};
    // Stored ahead of open(), so the workspace starts with the ducking settings loaded and no
    // callback is recorded for them.
    writeStoredJson(defaults, "duckingSettings.v1", ducking);
    MixerWorkspace& ws = open();
    newWrites();
    QSignalSpy duckingSpy(&ws, &MixerWorkspace::duckingUpdated);

    ws.deleteGroup(library.groups[0].id);
    // The scene itself stays and keeps the level of the surviving group; just the entry of the
    // deleted one goes.
    EXPECT_EQ(ws.library().scenes[0].groups, (std::map<Uuid, VolumeSetting>{{library.groups[1].id, VolumeSetting()}}));
    EXPECT_EQ(ws.ducking(), ducking);
    EXPECT_EQ(duckingSpy.count(), 0);
    EXPECT_EQ(newWrites(), 1);  // the library only
    EXPECT_EQ(calls, Calls{"changed"});

    // An id the library does not hold does nothing, not even a rebuild of the hot keys.
    ws.setQuickMuteShortcut(ShortcutChord{4, ShortcutChord::control});
    activateHotKeys();
    const Shortcuts before = shortcuts();
    newWrites();
    ws.deleteGroup(Uuid::random());
    EXPECT_EQ(newWrites(), 0);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(shortcuts(), before);
}

TEST_F(WorkspaceGroups, AddStarterGroupsAddsTheMissingOnesWithoutCallbacks) {
    MixerLibrary library;
    // "  MUSIC " matches the music starter group once case and outer spaces are ignored. "Games"
    // and "games" both match the games one, so that case is ambiguous and a separate group is
    // added under a distinct name.
    library.groups = {AppGroup::named("  MUSIC "), AppGroup::named("Games"), AppGroup::named("games")};
    storeLibrary(library);
    MixerWorkspace& ws = open();
    ws.setQuickMuteShortcut(ShortcutChord{4, ShortcutChord::control});
    activateHotKeys();
    const Shortcuts hotKeysBefore = shortcuts();
    newWrites();
    ws.addStarterGroups();

    std::vector<std::pair<std::optional<StarterGroup>, std::string>> groups;
    // Flattens the groups to preset and name in library order, so the comparison also checks that
    // existing groups keep their places and new ones go to the end.
    for (const AppGroup& g : ws.library().groups) groups.emplace_back(g.preset, g.name);
    const std::vector<std::pair<std::optional<StarterGroup>, std::string>> expected{
        {StarterGroup::music, "  MUSIC "},  // adopted, keeps its name
        {std::nullopt, "Games"},            // two candidates: neither is adopted
        {std::nullopt, "games"},
        {StarterGroup::games, "Games (starter)"},
        {StarterGroup::voice, "Voice chat"},
        {StarterGroup::browser, "Browser"},
        {StarterGroup::other, "Other apps"},
    };
    EXPECT_EQ(groups, expected);
    EXPECT_EQ(storedLibrary(), ws.library());
    EXPECT_EQ(newWrites(), 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(shortcuts(), hotKeysBefore);

    // All five present: nothing is added (the library is still saved).
    const MixerLibrary before = ws.library();
    ws.addStarterGroups();
    EXPECT_EQ(ws.library(), before);
    EXPECT_EQ(newWrites(), 1);
}

}  // namespace
}  // namespace tonlark
