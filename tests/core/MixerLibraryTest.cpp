/*
 * Checks the mixer library in four areas: edits to its apps, groups and scenes, their JSON form,
 * their storage in user defaults, and the groups and scenes made from presets. Tests start from an
 * empty library or from sampleLibrary(), change it, then compare single fields or whole values.
 * Storage tests go through MixerLibraryStore, which reads the defaults again on load and, in
 * saveEdit, lays the difference between two library values over what is stored. Preset scenes
 * build on starter groups: the groups must exist first, because a scene stores its levels under
 * their ids. ASSERT lines stand before indexing and dereferencing, since a failed EXPECT would let
 * the test run on into them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/MixerLibrary.h"
#include "core/StoredJson.h"
#include "platform/defaults/FileUserDefaults.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "support/TemporaryFolder.h"

namespace tonlark {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The parse results are dereferenced unchecked during static initialization, so these literals
// must stay valid UUIDs.
const Uuid groupA = *Uuid::parse("11111111-2222-4333-8444-555555555555");
// Its lower-case letters let the JSON test see that ids are written in upper case; groupA has
// digits only and could not show that.
const Uuid groupB = *Uuid::parse("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
const Uuid sceneID = *Uuid::parse("0F0E0D0C-0B0A-4908-8706-050403020100");

// Leaves preset and shortcut unset. The adoption cases depend on this, because a group that
// already carries another kind is not a candidate there.
AppGroup group(const Uuid& id, std::string name, std::set<std::string> members = {},
               VolumeSetting setting = VolumeSetting(1, false, 0)) {
    AppGroup g;
    g.id = id;
    g.name = std::move(name);
    g.members = std::move(members);
    g.setting = setting;
    return g;
}

// Gives the first group a preset and a shortcut and the second neither, so one value exercises
// both the written and the omitted form of optional fields. All ids are fixed, so two calls return
// equal libraries and a test can compare against a fresh call instead of keeping a copy.
MixerLibrary sampleLibrary() {
    MixerLibrary l;
    l.apps = {{"com.spotify.client", "Spotify"}, {"com.hnc.Discord", "Discord"}};
    AppGroup music = group(groupA, "Music", {"com.spotify.client"}, VolumeSetting(0.5, false, 0));
    music.preset = StarterGroup::music;
    music.shortcut = ShortcutChord{46, ShortcutChord::control | ShortcutChord::option};
    l.groups = {music, group(groupB, "Friends", {"com.hnc.Discord"}, VolumeSetting(0.8, true, 0))};
    AudioScene scene;
    scene.preset = ScenePreset::focus;
    scene.id = sceneID;
    scene.name = "Deep work";
    scene.apps = {{"com.spotify.client", VolumeSetting(0.4, false, -0.25)}};
    scene.groups = {{groupA, VolumeSetting(0.6, false, 0)}, {groupB, VolumeSetting(1, true, 0)}};
    scene.shortcut = ShortcutChord{18, ShortcutChord::command};
    scene.equalizers =
        std::map<std::string, EqualizerSettings>{{"com.spotify.client", EqualizerSettings(1, -2, 3)}};
    l.scenes = {scene};
    return l;
}

TEST(MixerLibrary, RememberAndAssignApps) {
    MixerLibrary l;
    l.rememberApp("com.a", "A");
    l.rememberApp("com.b", "B");
    l.rememberApp("com.a", "A helper");  // another process of the same application
    l.rememberApp("pid:812:1718000000123456", "pw-play");
    // Four calls leave two entries: the second name for com.a does not replace the first, and the
    // id starting with "pid:" is not remembered at all.
    EXPECT_EQ(l.apps, (std::vector<MixerApp>{{"com.a", "A"}, {"com.b", "B"}}));

    // com.stranger is put into the group directly, without rememberApp, so the next call meets an
    // id that is a member but not a known app.
    l.groups = {group(groupA, "One", {"com.stranger"}), group(groupB, "Two")};
    l.assignApp("com.stranger", groupB);  // not remembered: nothing changes
    EXPECT_EQ(l.groups[0].members, std::set<std::string>{"com.stranger"});
    EXPECT_TRUE(l.groups[1].members.empty());

    l.assignApp("com.a", groupA);
    l.assignApp("com.a", groupB);
    // Assigning to a second group also takes the app out of the first, so an app moved with
    // assignApp ends up in one group only.
    EXPECT_EQ(l.groups[0].members, std::set<std::string>{"com.stranger"});
    EXPECT_EQ(l.groups[1].members, std::set<std::string>{"com.a"});
    l.assignApp("com.a", std::nullopt);
    EXPECT_TRUE(l.groups[1].members.empty());
    // By now com.a is in no group, and an id that matches no group must not place it anywhere.
    l.assignApp("com.a", Uuid::random());
    EXPECT_TRUE(l.groups[0].members.size() == 1 && l.groups[1].members.empty());
}

TEST(MixerLibrary, EffectiveGainThroughTheFirstGroup) {
    MixerLibrary l;
    l.groups = {group(groupA, "Half", {"com.a", "com.both"}, VolumeSetting(0.5, false, 0)),
                group(groupB, "Muted", {"com.m", "com.both"}, VolumeSetting(1, true, 0))};
    const VolumeSetting half(0.5, false, 0);
    // Volumes act as squares and multiply: the app gives 0.5 * 0.5 = 0.25, its group another 0.25,
    // together 0.0625. Without a group, as for com.alone below, the result stays 0.25.
    EXPECT_FLOAT_EQ(l.effectiveGain("com.a", half), 0.0625f);
    EXPECT_FLOAT_EQ(l.effectiveGain("com.m", half), 0);
    // The second group holding com.both is muted; were it counted too, the result would be 0.
    EXPECT_FLOAT_EQ(l.effectiveGain("com.both", half), 0.0625f);  // only the first group counts
    EXPECT_FLOAT_EQ(l.effectiveGain("com.alone", half), 0.25f);
    EXPECT_FLOAT_EQ(l.effectiveGain("com.alone", VolumeSetting(0.5, true, 0)), 0);

    VolumeSetting loud(1, false, 0);
    // The field is assigned after construction, so the out-of-range value reaches effectiveGain
    // whatever the constructor does with its arguments. 1.7 squared would be 2.89, but the gain
    // stops at 1; NaN, below, becomes silence rather than spreading into the audio.
    loud.volume = 1.7;
    EXPECT_FLOAT_EQ(l.effectiveGain("com.alone", loud), 1);
    VolumeSetting broken(1, false, 0);
    broken.volume = nan;
    EXPECT_FLOAT_EQ(l.effectiveGain("com.alone", broken), 0);
}

TEST(MixerLibrary, DeleteGroupAndApplyGroupLevels) {
    MixerLibrary l = sampleLibrary();
    const MixerLibrary before = l;
    // An unknown id must leave the library equal to its copy, scenes included.
    l.deleteGroup(Uuid::random());
    EXPECT_EQ(l, before);

    l.deleteGroup(groupB);
    ASSERT_EQ(l.groups.size(), 1u);
    EXPECT_EQ(l.groups[0].id, groupA);
    // Deleting a group also drops its level from the scenes, while the other group's level and the
    // scene's app levels stay.
    EXPECT_FALSE(l.scenes[0].groups.contains(groupB));
    EXPECT_TRUE(l.scenes[0].groups.contains(groupA));
    EXPECT_EQ(l.scenes[0].apps, before.scenes[0].apps);
    EXPECT_EQ(l.apps, before.apps);

    MixerLibrary applied = sampleLibrary();
    AudioScene scene = AudioScene::make("Levels", {}, {{groupA, VolumeSetting(0.8, true, -0.5)}});
    scene.groups[Uuid::random()] = VolumeSetting(0.1, false, 0);  // names no group: ignored
    applied.applyGroupLevels(scene);
    // Volume and mute come from the scene, but its balance of -0.5 does not: the group ends with
    // balance 0.
    EXPECT_EQ(applied.groups[0].setting, VolumeSetting(0.8, true, 0));
    EXPECT_EQ(applied.groups[1].setting, sampleLibrary().groups[1].setting);
}

TEST(MixerLibrary, JsonRoundTripAndForm) {
    const MixerLibrary l = sampleLibrary();
    const auto text = encodeJson(l);
    ASSERT_TRUE(text);
    EXPECT_EQ(decodeJson<MixerLibrary>(*text), l);

    const Json j = *parseJson(*text);
    const Json& g = j["groups"][0];
    EXPECT_EQ(g["id"], "11111111-2222-4333-8444-555555555555");
    // The id was parsed from lower-case text, so this shows that the case of the input is not
    // preserved.
    EXPECT_EQ(j["groups"][1]["id"], "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");  // upper-case
    EXPECT_EQ(g["preset"], "music");
    // The two modifier flags are stored as one number, their bits combined to 0x1800, not as a
    // list of names.
    EXPECT_EQ(g["shortcut"], (Json{{"keyCode", 46}, {"modifiers", 0x1800}}));
    // Unset optionals are left out altogether rather than written as null.
    EXPECT_FALSE(j["groups"][1].contains("preset"));
    EXPECT_FALSE(j["groups"][1].contains("shortcut"));
    const Json& s = j["scenes"][0];
    EXPECT_EQ(s["preset"], "focus");
    ASSERT_TRUE(s["groups"].is_array());
    // A map keyed by UUID becomes a flat array of alternating keys and values, so two groups give
    // four elements. Maps keyed by text, such as apps and equalizers, become objects. Stored
    // libraries depend on this difference, so changing either form makes them unreadable.
    ASSERT_EQ(s["groups"].size(), 4u);  // UUID, level, UUID, level
    EXPECT_TRUE(s["groups"][0].is_string());
    EXPECT_TRUE(s["groups"][1].is_object());
    EXPECT_TRUE(s["apps"].is_object());
    EXPECT_TRUE(s["equalizers"]["com.spotify.client"].is_object());

    // A scene without an equaliser map reads back without one and is written without the key.
    Json plain = j;
    plain["scenes"][0].erase("equalizers");
    const auto decoded = decodeJson<MixerLibrary>(plain.dump());
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->scenes[0].equalizers);
    EXPECT_FALSE(parseJson(*encodeJson(*decoded))->at("scenes")[0].contains("equalizers"));
}

TEST(MixerLibrary, AnyBadPartMakesTheWholeLibraryUndecodable) {
    const Json j = *parseJson(*encodeJson(sampleLibrary()));
    // Each case damages one spot of an otherwise valid document, so a failed decode can only come
    // from that spot. The JSON pointer names the spot, and dots in an app id are plain characters
    // there because only slashes separate the steps.
    struct Case {
        const char* what;
        Json::json_pointer at;
        std::optional<Json> value;  // nothing: remove the key
    };
    const Case cases[] = {
        {"no apps", Json::json_pointer("/apps"), std::nullopt},
        {"no groups", Json::json_pointer("/groups"), std::nullopt},
        {"no scenes", Json::json_pointer("/scenes"), std::nullopt},
        {"app without name", Json::json_pointer("/apps/1/name"), std::nullopt},
        {"group without members", Json::json_pointer("/groups/1/members"), std::nullopt},
        {"group without setting", Json::json_pointer("/groups/0/setting"), std::nullopt},
        {"unknown starter group", Json::json_pointer("/groups/0/preset"), Json("Music")},
        {"unknown scene preset", Json::json_pointer("/scenes/0/preset"), Json("party")},
        {"invalid group UUID", Json::json_pointer("/groups/0/id"), Json("11111111-2222-4333-8444")},
        {"invalid UUID key", Json::json_pointer("/scenes/0/groups/2"), Json("nope")},
        {"odd alternating array", Json::json_pointer("/scenes/0/groups"),
         Json::array({"11111111-2222-4333-8444-555555555555"})},
        {"key code too large", Json::json_pointer("/groups/0/shortcut/keyCode"), Json(4294967296)},
        {"negative modifiers", Json::json_pointer("/scenes/0/shortcut/modifiers"), Json(-1)},
        {"scene without apps", Json::json_pointer("/scenes/0/apps"), std::nullopt},
        {"member that is not text", Json::json_pointer("/groups/0/members/0"), Json(7)},
        {"level without volume", Json::json_pointer("/scenes/0/apps/com.spotify.client/volume"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the damage from adding up.
        Json broken = j;
        if (c.value) {
            broken[c.at] = *c.value;
        } else {
            // Erasing by key works on objects only, so a case without a value must point at an
            // object member; for an array element the JSON library would throw. For "/apps/1/name"
            // the parent is "/apps/1" and the erased key is "name".
            broken[c.at.parent_pointer()].erase(c.at.back());
        }
        EXPECT_FALSE(decodeJson<MixerLibrary>(broken.dump())) << c.what;
    }
    // The counterpart to the key code case above: 4294967295 is the largest unsigned 32-bit value
    // and must decode, while 4294967296, one more, must not.
    Json largest = j;
    largest["groups"][0]["shortcut"]["keyCode"] = 4294967295u;
    EXPECT_TRUE(decodeJson<MixerLibrary>(largest.dump()));
}

TEST(MixerLibraryStore, LoadsSavesAndKeepsAnUnreadableValue) {
    MemoryUserDefaults defaults;
    MixerLibraryStore store(defaults);
    EXPECT_EQ(store.load(), MixerLibrary{});
    // Loading from empty defaults gives an empty library and must not write one back.
    EXPECT_EQ(defaults.writeCount(), 0);

    store.save(sampleLibrary());
    // A second store over the same defaults proves that the library went into them and is not just
    // held by the first store.
    EXPECT_EQ(MixerLibraryStore(defaults).load(), sampleLibrary());

    // A stored library this program cannot read is not lost by the next save.
    const std::string bad = R"({"apps":[],"groups":[{"preset":"podcasts"}],"scenes":[]})";
    defaults.setData("mixerLibrary.v1", bad);
    // The load falls back to an empty library without throwing. The same store returned the sample
    // before, so it must have read the defaults again.
    EXPECT_EQ(store.load(), MixerLibrary{});
    store.save(MixerLibrary{});
    EXPECT_EQ(store.load(), MixerLibrary{});
    // The save moved the old bytes aside under a second key, and they must match exactly, so that
    // nothing of the user's data is reinterpreted on the way.
    const auto kept = defaults.data("mixerLibrary.v1.unreadable");
    ASSERT_TRUE(kept);
    EXPECT_EQ(std::string(kept->begin(), kept->end()), bad);
}

// Two programs on one preferences file, each with its own stale copy of the library: each
// edit is laid over what is stored, so neither loses the other's.
TEST(MixerLibraryStore, EditsOfTwoWritersOnOneFileBothHold) {
    // Declared before the defaults objects, so it is destroyed after them and the file's folder
    // outlives its users.
    testing::TemporaryFolder folder;
    const auto file = folder.path() / "defaults.json";
    FileUserDefaults first(file), second(file);
    MixerLibraryStore(first).save(sampleLibrary());
    const MixerLibrary seenByFirst = MixerLibraryStore(first).load();
    // Both copies are taken before either edit. From here on the second writer's copy lacks the
    // new app and still has the Music volume at 0.5.
    const MixerLibrary seenBySecond = MixerLibraryStore(second).load();

    MixerLibrary edited = seenByFirst;  // the first sets the Music level
    edited.groups[0].setting.volume = 0.2;
    edited.apps.push_back({"org.videolan.VLC", "VLC"});
    ASSERT_TRUE(MixerLibraryStore(first).saveEdit(seenByFirst, edited));

    edited = seenBySecond;  // the second, unaware, unmutes Friends and moves Discord to Music
    edited.groups[1].setting.muted = false;
    edited.assignApp("com.hnc.Discord", groupA);
    // Saving this value whole would put the volume back to 0.5 and lose the added app. saveEdit
    // writes only what differs between its two arguments, here one mute flag and one membership,
    // so the first writer's changes survive. Both writers touch the Music group, which is why the
    // merge has to go below whole groups.
    ASSERT_TRUE(MixerLibraryStore(second).saveEdit(seenBySecond, edited));

    MixerLibrary expected = sampleLibrary();
    expected.groups[0].setting.volume = 0.2;
    expected.apps.push_back({"org.videolan.VLC", "VLC"});
    expected.groups[1].setting.muted = false;
    expected.assignApp("com.hnc.Discord", groupA);
    FileUserDefaults third(file);
    EXPECT_EQ(MixerLibraryStore(third).load(), expected);
    // The first writer's defaults object was opened before the second one saved, yet it must see
    // that later write and not a cached value.
    EXPECT_EQ(MixerLibraryStore(first).load(), expected);
}

TEST(MixerLibrary, AnEditIsLaidOverAnotherLibraryItemByItem) {
    const MixerLibrary before = sampleLibrary();
    MixerLibrary after = before;
    after.apps.insert(after.apps.begin() + 1, {"org.videolan.VLC", "VLC"});  // added between
    // This rename has no effect in the end: the group is deleted two lines down, and only the
    // difference between before and after counts.
    after.groups[1].name = "Pals";
    after.groups[0].members.insert("org.videolan.VLC");
    after.deleteGroup(groupB);  // removed again: gone everywhere, scenes included
    after.scenes[0].apps["org.videolan.VLC"] = VolumeSetting(0.3, false, 0);

    MixerLibrary other = before;  // meanwhile, elsewhere:
    other.apps.erase(other.apps.begin());  // Spotify forgotten
    other.groups[0].setting.balance = 0.5;
    // Inserted directly, so unlike after assignApp the app is in both groups here, until the edit
    // removes the second one.
    other.groups[0].members.insert("com.hnc.Discord");
    other.scenes[0].name = "Focus";
    AudioScene extra = AudioScene::make("Late", {}, {});
    other.scenes.push_back(extra);

    other.applyEdit(before, after);
    ASSERT_EQ(other.apps.size(), 2u);
    EXPECT_EQ(other.apps[0].id, "com.hnc.Discord");
    EXPECT_EQ(other.apps[1].id, "org.videolan.VLC");  // its predecessor is gone: last
    ASSERT_EQ(other.groups.size(), 1u);
    // The volume is unchanged in both copies and the balance was changed only in the other
    // library, so the edit must not reset it to 0.
    EXPECT_EQ(other.groups[0].setting, VolumeSetting(0.5, false, 0.5));
    // Members merge one by one: the edit adds its app to the set and keeps the one added
    // elsewhere. The forgotten app also stays a member, as membership is not tied to the app list.
    EXPECT_EQ(other.groups[0].members,
              (std::set<std::string>{"com.spotify.client", "com.hnc.Discord", "org.videolan.VLC"}));
    ASSERT_EQ(other.scenes.size(), 2u);
    EXPECT_EQ(other.scenes[0].name, "Focus");
    EXPECT_FALSE(other.scenes[0].groups.contains(groupB));
    EXPECT_EQ(other.scenes[0].apps.at("org.videolan.VLC"), VolumeSetting(0.3, false, 0));
    EXPECT_EQ(other.scenes[1], extra);

    MixerLibrary same = before;  // over the library it was made on, the edit gives its result
    same.applyEdit(before, after);
    // This includes order: with its predecessor still present, the added app lands at index 1 and
    // not at the end.
    EXPECT_EQ(same, after);
}

// ---- Starter groups and scene presets ----------------------------------------------------

TEST(ScenePresets, TitlesAndLevelTable) {
    std::vector<std::string> groupTitles;
    for (StarterGroup g : allStarterGroups) groupTitles.emplace_back(title(g));
    EXPECT_EQ(groupTitles,
              (std::vector<std::string>{"Games", "Voice chat", "Music", "Browser", "Other apps"}));
    std::vector<std::string> presetTitles;
    for (ScenePreset p : allScenePresets) presetTitles.emplace_back(title(p));
    EXPECT_EQ(presetTitles,
              (std::vector<std::string>{"Gaming", "Streaming", "Calls", "Recording", "Focus", "Balanced"}));

    // Muted entries carry volume 1, and the comparison covers it, so unmuting such a group brings
    // it to full level.
    const VolumeSetting muted(1, true, 0);
    const auto level = [](double v) { return VolumeSetting(v, false, 0); };
    using G = StarterGroup;
    // Each row lists all five kinds, and comparing whole maps fails on a missing or an extra kind
    // as well as on a wrong level. The loop below walks this table, so a new preset is checked
    // only once it has a row here.
    const std::map<ScenePreset, std::map<StarterGroup, VolumeSetting>> table = {
        {ScenePreset::gaming,
         {{G::games, level(0.8)},
          {G::voice, level(1)},
          {G::music, level(0.35)},
          {G::browser, muted},
          {G::other, muted}}},
        {ScenePreset::streaming,
         {{G::games, level(0.75)},
          {G::voice, level(1)},
          {G::music, level(0.3)},
          {G::browser, level(0.6)},
          {G::other, muted}}},
        {ScenePreset::calls,
         {{G::games, muted},
          {G::voice, level(1)},
          {G::music, muted},
          {G::browser, level(0.8)},
          {G::other, muted}}},
        {ScenePreset::recording,
         {{G::games, muted},
          {G::voice, level(1)},
          {G::music, muted},
          {G::browser, muted},
          {G::other, muted}}},
        {ScenePreset::focus,
         {{G::games, muted},
          {G::voice, muted},
          {G::music, level(0.5)},
          {G::browser, muted},
          {G::other, muted}}},
        {ScenePreset::balanced,
         {{G::games, level(1)},
          {G::voice, level(1)},
          {G::music, level(1)},
          {G::browser, level(1)},
          {G::other, level(1)}}},
    };
    for (const auto& [preset, levels] : table) EXPECT_EQ(groupLevels(preset), levels) << title(preset);
}

TEST(ScenePresets, StarterGroupAdoption) {
    struct Case {
        const char* what;
        std::vector<AppGroup> groups;
        StarterGroup kind;
        int adopted;  // index of the group adopted, -1 for a new group
        const char* newName;
    };
    // Named like the music starter group but already of another kind, so it cannot be adopted for
    // music. It can still block the name, which leads to the "(starter)" suffix.
    AppGroup voiceRenamed = group(groupA, "Music");
    voiceRenamed.preset = StarterGroup::voice;
    AppGroup voiceSpaced = group(groupA, " Music");
    voiceSpaced.preset = StarterGroup::voice;
    // One group without a kind whose trimmed name matches the title in any letter case is adopted.
    // Two such groups are ambiguous, so neither is taken and a new one is made.
    const Case cases[] = {
        {"empty library", {}, StarterGroup::music, -1, "Music"},
        {"spaces around the name", {group(groupA, "  Music \n")}, StarterGroup::music, 0, nullptr},
        {"capital letters", {group(groupA, "MUSIC")}, StarterGroup::music, 0, nullptr},
        {"two candidates",
         {group(groupA, "Games"), group(groupB, "games")},
         StarterGroup::games,
         -1,
         "Games (starter)"},
        {"name taken by another kind", {voiceRenamed}, StarterGroup::music, -1, "Music (starter)"},
        {"other title", {group(groupA, "Browser")}, StarterGroup::other, -1, "Other apps"},
        // The clash test looks at names as stored, without trimming.
        {"taken name with spaces", {voiceSpaced}, StarterGroup::music, -1, "Music"},
    };
    for (const Case& c : cases) {
        MixerLibrary l;
        l.groups = c.groups;
        const Uuid id = l.ensureStarterGroup(c.kind);
        if (c.adopted >= 0) {
            ASSERT_EQ(l.groups.size(), c.groups.size()) << c.what;
            EXPECT_EQ(id, c.groups[c.adopted].id) << c.what;
            EXPECT_EQ(l.groups[c.adopted].preset, c.kind) << c.what;
            // Adoption sets the kind only; the name keeps its spaces and capitals as the user
            // typed them.
            EXPECT_EQ(l.groups[c.adopted].name, c.groups[c.adopted].name) << c.what;
        } else {
            ASSERT_EQ(l.groups.size(), c.groups.size() + 1) << c.what;
            const AppGroup& added = l.groups.back();
            EXPECT_EQ(added.id, id) << c.what;
            EXPECT_EQ(added.preset, c.kind) << c.what;
            EXPECT_EQ(added.name, c.newName) << c.what;
            EXPECT_EQ(added.setting, VolumeSetting(1, false, 0)) << c.what;
            EXPECT_TRUE(added.members.empty() && !added.shortcut) << c.what;
        }
        const auto count = l.groups.size();
        // A repeated call must find the group by its recorded kind. In the two-candidates case the
        // names are still ambiguous, so matching by name again would add another group.
        EXPECT_EQ(l.ensureStarterGroup(c.kind), id) << c.what;
        EXPECT_EQ(l.groups.size(), count) << c.what;
    }
}

TEST(ScenePresets, StarterGroupsOnAnEmptyLibrary) {
    MixerLibrary l;
    l.ensureStarterGroups();
    std::vector<std::string> names;
    for (const AppGroup& g : l.groups) {
        names.push_back(g.name);
        EXPECT_EQ(g.setting, VolumeSetting(1, false, 0));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Games", "Voice chat", "Music", "Browser", "Other apps"}));
    l.ensureStarterGroups();
    EXPECT_EQ(l.groups.size(), 5u);
}

TEST(ScenePresets, PresetScenes) {
    MixerLibrary l;
    l.ensurePresetScene(ScenePreset::gaming);
    ASSERT_EQ(l.groups.size(), 5u);
    ASSERT_EQ(l.scenes.size(), 1u);
    const AudioScene& gaming = l.scenes[0];
    EXPECT_EQ(gaming.name, "Gaming");
    EXPECT_EQ(gaming.preset, ScenePreset::gaming);
    EXPECT_TRUE(gaming.apps.empty());
    EXPECT_FALSE(gaming.equalizers);
    EXPECT_FALSE(gaming.shortcut);
    std::map<Uuid, VolumeSetting> expected;
    const auto levels = groupLevels(ScenePreset::gaming);
    // Dereferencing preset is fine here because all five groups were just created as starter
    // groups. Levels are looked up by kind and stored under the group's own id, the key the scene
    // uses.
    for (const AppGroup& g : l.groups) expected[g.id] = levels.at(*g.preset);
    EXPECT_EQ(gaming.groups, expected);
    EXPECT_EQ(gaming.groups.at(l.groups[2].id), VolumeSetting(0.35, false, 0));
    EXPECT_EQ(gaming.groups.at(l.groups[4].id), VolumeSetting(1, true, 0));

    // An existing scene of the preset is enough, even with its starter groups gone.
    l.deleteGroup(l.groups[0].id);
    const MixerLibrary before = l;
    l.ensurePresetScene(ScenePreset::gaming);
    EXPECT_EQ(l, before);

    MixerLibrary named;
    // This scene has a matching name but no preset, so it does not count as the preset's scene. A
    // new one is added, and as the clash test ignores letter case, "focus" forces the suffix.
    named.scenes = {AudioScene::make("focus", {}, {})};
    named.ensurePresetScene(ScenePreset::focus);
    EXPECT_EQ(named.scenes.back().name, "Focus (preset)");
}

TEST(ScenePresets, CallsMix) {
    MixerLibrary l;
    l.apps = {{"com.zoom", "Zoom"}, {"com.spotify.client", "Spotify"}};
    const MixerLibrary empty = l;
    // The two apps must differ and both must be remembered; otherwise the call returns nothing
    // and, as checked below, changes nothing.
    EXPECT_FALSE(l.makeCallsMix("com.zoom", "com.zoom", 0, 0));
    EXPECT_FALSE(l.makeCallsMix("com.zoom", "com.unknown", 0, 0));
    EXPECT_FALSE(l.makeCallsMix("com.unknown", "com.zoom", 0, 0));
    EXPECT_EQ(l, empty);

    l.scenes = {AudioScene::make("Calls", {}, {}), AudioScene::make("Calls (preset)", {}, {})};
    // The balances are cleaned: 3.0 is limited to 1 and NaN becomes 0. The first app plays at full
    // volume and the second is muted.
    const auto id = l.makeCallsMix("com.zoom", "com.spotify.client", 3.0, nan);
    ASSERT_TRUE(id);
    ASSERT_EQ(l.scenes.size(), 3u);
    AudioScene& calls = l.scenes.back();
    EXPECT_EQ(calls.id, *id);
    // The suffix is added once and not checked again, so this name may repeat that of an existing
    // scene.
    EXPECT_EQ(calls.name, "Calls (preset)");
    EXPECT_EQ(calls.preset, ScenePreset::calls);
    EXPECT_EQ(calls.apps,
              (std::map<std::string, VolumeSetting>{{"com.zoom", VolumeSetting(1, false, 1)},
                                                    {"com.spotify.client", VolumeSetting(1, true, 0)}}));

    // Refreshing the Calls scene keeps its id, name and shortcut and drops its other levels.
    calls.name = "My calls";
    calls.shortcut = ShortcutChord{1, ShortcutChord::shift};
    calls.groups[groupA] = VolumeSetting(0.3, false, 0);
    // An empty map is still a present value, so the later check can tell a dropped equalizer map
    // from one left in place.
    calls.equalizers = std::map<std::string, EqualizerSettings>{};
    // The apps swap roles. The scene is found by its preset, not its name, so the rename above
    // does not lead to a fourth scene.
    EXPECT_EQ(l.makeCallsMix("com.spotify.client", "com.zoom", -0.5, 0.25), id);
    ASSERT_EQ(l.scenes.size(), 3u);
    const AudioScene& refreshed = l.scenes.back();
    EXPECT_EQ(refreshed.name, "My calls");
    EXPECT_EQ(refreshed.shortcut, (ShortcutChord{1, ShortcutChord::shift}));
    EXPECT_TRUE(refreshed.groups.empty());
    EXPECT_FALSE(refreshed.equalizers);
    EXPECT_EQ(refreshed.apps,
              (std::map<std::string, VolumeSetting>{{"com.spotify.client", VolumeSetting(1, false, -0.5)},
                                                    {"com.zoom", VolumeSetting(1, true, 0.25)}}));
}

}  // namespace
}  // namespace tonlark
