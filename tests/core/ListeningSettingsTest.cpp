/*
 * Tests the listening settings from the action names to the stored form: JSON, the choice of
 * applications to control, cleaning, and the store that works on MemoryUserDefaults. Cleaning has
 * two levels: normalize() works in place and leaves a running process its exclusion and leveling,
 * while normalizedForStorage() returns a value without process-scoped identifiers. A damaged
 * stored value still loads, with defaults for the top-level fields that cannot be read, and saving
 * over it sets the original text aside under a second key.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "core/ListeningSettings.h"
#include "platform/defaults/MemoryUserDefaults.h"

namespace tonlark {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Scoped to one running process, unlike a bundle identifier, so the rules below keep it out of
// whatever is stored.
constexpr const char* process = "pid:812:1718000000123456";
// Lower case here but upper case in the stored form, which DefaultsAndJsonForm compares.
const Uuid sceneID = *Uuid::parse("0f0e0d0c-0b0a-4908-8706-050403020100");
const Uuid groupID = *Uuid::parse("11111111-2222-4333-8444-555555555555");

// Fills all the fields, the four optionals included, so that one lost in encoding or decoding can
// be noticed. The values are in range and name no process; LoadAndSave relies on that when it
// expects them back unchanged apart from the step it alters.
ListeningSettings everythingSet() {
    ListeningSettings s;
    s.autoRestore = true;
    s.automaticRestorationDisabledByUser = false;
    s.autoControlNewApps = true;
    s.excludedApps = std::set<std::string>{"com.apple.Music"};
    s.restoredApps = {"com.spotify.client", "com.hnc.Discord"};
    s.pinnedApps = {"com.spotify.client"};
    s.deviceProfiles = true;
    ListeningProfile profile;
    profile.name = "Studio Display";
    profile.apps = {{"com.spotify.client", VolumeSetting(0.5, false, 0.25)}};
    profile.groups = {{groupID, VolumeSetting(0.7, true, 0)}};
    profile.equalizers = {{"com.spotify.client", EqualizerSettings(2, 0, -1)}};
    profile.limiters = {{"com.spotify.client", LimiterSettings(true, -3, 120)}};
    profile.leveling = {"com.spotify.client"};
    profile.master = VolumeSetting(0.9, false, 0);
    s.profiles = {{"display-uid", profile}};
    s.deviceScenes = {{"display-uid", sceneID}};
    s.routes = {{"com.spotify.client", "headphones-uid"}};
    s.deviceNames = {{"headphones-uid", "Headphones"}};
    s.leveling = {"com.hnc.Discord"};
    s.shortcuts = {{"volumeUp", ShortcutChord{126, ShortcutChord::control}}};
    s.shortcutApp = "com.spotify.client";
    s.volumeStep = 0.1;
    s.volumeKeys = true;
    s.masterEnabled = true;
    s.master = VolumeSetting(0.6, true, 0);
    return s;
}

// Goes through the text and back, which gives the tests a form they can damage key by key. The
// value must be encodable, as both results are dereferenced unchecked.
Json stored(const ListeningSettings& s) { return *parseJson(*encodeJson(s)); }

TEST(ListeningAction, CasesTitlesAndRawValues) {
    // The order counts too, since the loop compares by position. Raw values such as volumeUp also
    // serve as keys in the stored shortcuts, so renaming one affects settings already saved.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"volumeDown", "App volume down"},
        {"volumeUp", "App volume up"},
        {"muteApp", "Mute/unmute app"},
        {"nextOutput", "Next output device"},
        {"masterDown", "Software master volume down"},
        {"masterUp", "Software master volume up"},
        {"masterMute", "Mute/unmute software master"},
    };
    ASSERT_EQ(allListeningActions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ListeningAction action = allListeningActions[i];
        EXPECT_EQ(rawValue(action), expected[i].first);
        EXPECT_EQ(title(action), expected[i].second);
        EXPECT_EQ(fromRawValue<ListeningAction>(expected[i].first), action);
    }
    EXPECT_FALSE(fromRawValue<ListeningAction>("VolumeUp"));
    EXPECT_FALSE(fromRawValue<ListeningAction>(""));
}

TEST(ListeningSettings, DefaultsAndJsonForm) {
    const ListeningSettings d;
    EXPECT_FALSE(d.autoRestore);
    EXPECT_EQ(d.volumeStep, 0.05);
    EXPECT_EQ(d.master, VolumeSetting(1, false, 0));

    // Absent optionals are left out: the fourteen required keys remain.
    const Json plain = stored(d);
    EXPECT_EQ(plain.size(), 14u);
    for (const char* key :
         {"automaticRestorationDisabledByUser", "autoControlNewApps", "excludedApps", "shortcutApp"}) {
        EXPECT_FALSE(plain.contains(key)) << key;
    }
    EXPECT_EQ(decodeJson<ListeningSettings>(plain.dump()), d);

    const ListeningSettings full = everythingSet();
    const Json j = stored(full);
    // The fourteen required keys and the four optionals.
    EXPECT_EQ(j.size(), 18u);
    EXPECT_EQ(decodeJson<ListeningSettings>(j.dump()), full);
    EXPECT_EQ(j["deviceScenes"]["display-uid"], "0F0E0D0C-0B0A-4908-8706-050403020100");
    // Maps with Uuid keys are arrays of alternating keys and values, so element 0 is the group's
    // ID. Maps with text keys, like profiles itself, are objects.
    EXPECT_TRUE(j["profiles"]["display-uid"]["groups"].is_array());
    EXPECT_EQ(j["profiles"]["display-uid"]["groups"][0], "11111111-2222-4333-8444-555555555555");
    // The modifier is stored as its number, so a new value for ShortcutChord::control would change
    // what saved shortcuts mean.
    EXPECT_EQ(j["shortcuts"]["volumeUp"], (Json{{"keyCode", 126}, {"modifiers", 0x1000}}));
    EXPECT_TRUE(j["restoredApps"].is_array());

    // Sets are arrays whose order does not matter and whose duplicates collapse.
    Json shuffled = j;
    shuffled["restoredApps"] = Json::array({"com.hnc.Discord", "com.spotify.client", "com.hnc.Discord"});
    EXPECT_EQ(decodeJson<ListeningSettings>(shuffled.dump()), full);
}

// A missing or mistyped part costs only the top-level field it is in: that field takes its
// default, every other keeps its value, and the value is not read whole.
TEST(ListeningSettings, AnyMissingOrMistypedPartCostsOnlyItsField) {
    const Json j = stored(everythingSet());
    const Json defaults = stored(ListeningSettings{});
    // Takes j with one part damaged and the name of the top-level field that part belongs to. If
    // the default form has that key, its default is expected; if not, the field is an optional
    // whose default is absence, so the key must be gone. Comparing the whole documents also shows
    // that no other field moved.
    const auto expectOnlyLost = [&](const Json& broken, const std::string& field) {
        const auto text = broken.dump();
        const auto partly = decodeJsonPartly<ListeningSettings>(text);
        ASSERT_TRUE(partly.value) << field;
        EXPECT_FALSE(partly.whole) << field;
        Json expected = j;
        if (defaults.contains(field)) {
            expected[field] = defaults[field];
        } else {
            expected.erase(field);
        }
        EXPECT_EQ(stored(*partly.value), expected) << field;
    };
    // The required keys only: taking out an optional would leave a valid value that is read whole.
    for (const char* key :
         {"autoRestore", "restoredApps", "pinnedApps", "deviceProfiles", "profiles", "deviceScenes", "routes",
          "deviceNames", "leveling", "shortcuts", "volumeStep", "volumeKeys", "masterEnabled", "master"}) {
        Json missing = j;
        missing.erase(key);
        expectOnlyLost(missing, key);
    }
    // JSON pointers to the value to replace. Damage deep inside still costs the whole top-level
    // field: a bad releaseMS in one limiter loses all the profiles. The keys contain dots but no
    // slashes, so they need no escaping.
    const std::vector<std::pair<std::string, Json>> mistyped = {
        {"/autoRestore", 1},
        {"/autoControlNewApps", "yes"},
        {"/excludedApps", "com.apple.Music"},
        {"/volumeStep", "0.1"},
        {"/deviceScenes/display-uid", "not-a-uuid"},
        {"/routes/com.spotify.client", 5},
        {"/shortcuts/volumeUp/keyCode", -1},
        {"/master/muted", 0},
        {"/profiles/display-uid/groups/0", "nope"},
        {"/profiles/display-uid/limiters/com.spotify.client/releaseMS", "fast"},
    };
    for (const auto& [at, value] : mistyped) {
        Json broken = j;
        broken[Json::json_pointer(at)] = value;
        // Cuts out the text between the first slash and the second, or up to the end if there is
        // no second. In "/master/muted" the second slash is at index 7, so 6 characters from index
        // 1 give "master"; "/volumeStep" gives "volumeStep".
        expectOnlyLost(broken, at.substr(1, at.find('/', 1) == std::string::npos ? std::string::npos : at.find('/', 1) - 1));
    }
    // A profile needs all seven of its fields; without one of them the whole profiles map falls
    // back to empty.
    for (const char* key : {"name", "apps", "groups", "equalizers", "limiters", "leveling", "master"}) {
        Json broken = j;
        broken["profiles"]["display-uid"].erase(key);
        expectOnlyLost(broken, "profiles");
    }
}

TEST(ListeningSettings, ShouldControl) {
    ListeningSettings s;
    s.autoRestore = true;
    // com.both and the process are listed as restored to show that an exclusion and process scope
    // outweigh the listing.
    s.restoredApps = {"com.restored", "com.both", process};
    s.excludedApps = std::set<std::string>{"com.both", "com.excluded"};
    struct Case {
        std::string id;
        bool control;
    };
    // autoControlNewApps is still absent at this point, so com.new, which is in neither set, is
    // left alone.
    const Case cases[] = {
        {"com.restored", true},
        {"com.both", false},
        {"com.excluded", false},
        {"com.new", false},
        {"", false},
        {process, false},
        {"com.brantel.Tonlark", false},
        {"com.brantel.Tonlark.Debug", false},
    };
    for (const Case& c : cases) EXPECT_EQ(s.shouldControl(c.id), c.control) << c.id;

    s.autoControlNewApps = true;
    EXPECT_TRUE(s.shouldControl("com.new"));
    EXPECT_FALSE(s.shouldControl("com.excluded"));
    // Being listed does not help here either: this identifier is refused before membership counts.
    s.restoredApps.insert("com.brantel.Tonlark");
    EXPECT_FALSE(s.shouldControl("com.brantel.Tonlark"));

    // With autoRestore off, neither a listing in restoredApps nor autoControlNewApps, still true
    // from above, has an effect.
    s.autoRestore = false;
    EXPECT_FALSE(s.shouldControl("com.restored"));
    EXPECT_FALSE(s.shouldControl("com.new"));
}

TEST(ListeningSettings, ControlMembership) {
    ListeningSettings s;
    s.setControlled(true, "com.a");
    EXPECT_EQ(s.restoredApps, std::set<std::string>{"com.a"});
    EXPECT_FALSE(s.excludedApps);  // an absent set stays absent

    // Excluding an application creates the set if it was absent. Taking the exclusion back leaves
    // an empty set and not nullopt, so the comparison further down is with {}.
    s.setControlled(false, "com.a");
    EXPECT_TRUE(s.restoredApps.empty());
    EXPECT_EQ(s.excludedApps, std::set<std::string>{"com.a"});
    s.setControlled(true, "com.a");
    EXPECT_EQ(s.excludedApps, std::set<std::string>{});
    EXPECT_EQ(s.restoredApps, std::set<std::string>{"com.a"});

    // Neither method takes up a process-scoped or empty identifier; the value stays exactly as it
    // was.
    const ListeningSettings before = s;
    s.setControlled(false, process);
    s.setControlled(true, "");
    s.markRestored(process);
    s.markRestored("");
    EXPECT_EQ(s, before);
}

TEST(ListeningSettings, MarkRestoredAndTheAutoRestoreSwitch) {
    ListeningSettings s;
    // Besides recording the application, this turns autoRestore on, unless the user has switched
    // it off, as the declined case shows.
    s.markRestored("com.a");
    EXPECT_TRUE(s.restoredApps.contains("com.a"));
    EXPECT_TRUE(s.autoRestore);

    ListeningSettings excluded;
    // An exclusion beats markRestored(): the application has to be set to controlled first.
    excluded.setControlled(false, "com.a");
    const ListeningSettings before = excluded;
    excluded.markRestored("com.a");
    EXPECT_EQ(excluded, before);  // not even autoRestore changes

    ListeningSettings declined;
    // Switching off by hand is remembered in automaticRestorationDisabledByUser, which keeps
    // markRestored() from turning autoRestore on again. It also takes autoControlNewApps from
    // absent to false.
    declined.setAutoRestore(false);
    EXPECT_FALSE(declined.autoRestore);
    EXPECT_EQ(declined.automaticRestorationDisabledByUser, true);
    EXPECT_EQ(declined.autoControlNewApps, false);
    declined.markRestored("com.b");
    EXPECT_TRUE(declined.restoredApps.contains("com.b"));
    EXPECT_FALSE(declined.autoRestore);

    // Switching on clears that memory but leaves autoControlNewApps at false, so new applications
    // are not taken over as a side effect.
    declined.setAutoRestore(true);
    EXPECT_TRUE(declined.autoRestore);
    EXPECT_EQ(declined.automaticRestorationDisabledByUser, false);
    EXPECT_EQ(declined.autoControlNewApps, false);

    ListeningSettings fresh;
    fresh.setAutoRestore(true);
    // For an optional, EXPECT_FALSE checks that there is no value, which is different from holding
    // false.
    EXPECT_FALSE(fresh.autoControlNewApps);  // turning it on leaves the field as it was
}

TEST(ListeningSettings, Normalize) {
    // The step is kept between 0.01 and 0.25. NaN and infinity take the default of 0.05; clamping
    // minus infinity would have given 0.01.
    const std::pair<double, double> steps[] = {
        {0, 0.01}, {0.3, 0.25}, {nan, 0.05}, {0.02, 0.02}, {-std::numeric_limits<double>::infinity(), 0.05}};
    for (const auto& [given, cleaned] : steps) {
        ListeningSettings s;
        s.volumeStep = given;
        s.normalize();
        EXPECT_EQ(s.volumeStep, cleaned) << given;
    }
    // The volume is kept between 0 and 1, and NaN becomes 1. Each round also sets a balance, which
    // is cleaned to 0, and a mute, which survives.
    const std::pair<double, double> volumes[] = {{1.5, 1}, {-0.2, 0}, {nan, 1}, {0.4, 0.4}};
    for (const auto& [given, cleaned] : volumes) {
        ListeningSettings s;
        s.master.volume = given;
        s.master.balance = 0.7;
        s.master.muted = true;
        s.normalize();
        EXPECT_EQ(s.master, VolumeSetting(cleaned, true, 0)) << given;
    }

    ListeningSettings s;
    s.restoredApps = {"com.a", process};
    s.pinnedApps = {process, "com.b"};
    // A route is dropped when its application is process-scoped or its device is empty, which
    // leaves com.b as the only one of the three.
    s.routes = {{process, "uid"}, {"com.a", ""}, {"com.b", "uid"}};
    s.excludedApps = std::set<std::string>{process};
    s.leveling = {process};
    s.normalize();
    EXPECT_EQ(s.restoredApps, std::set<std::string>{"com.a"});
    EXPECT_EQ(s.pinnedApps, std::set<std::string>{"com.b"});
    EXPECT_EQ(s.routes, (std::map<std::string, std::string>{{"com.b", "uid"}}));
    // In memory a running process keeps its exclusion and leveling...
    EXPECT_EQ(s.excludedApps, std::set<std::string>{process});
    EXPECT_EQ(s.leveling, std::set<std::string>{process});
    // ...but the stored form holds no process-scoped identifier anywhere.
    s.profiles["uid"].apps = {{process, VolumeSetting(0.5, false, 0)},
                              {"com.b", VolumeSetting(0.2, false, 0)}};
    s.profiles["uid"].equalizers = {{process, EqualizerSettings(1, 1, 1)}};
    s.profiles["uid"].limiters = {{process, LimiterSettings(true, -3, 100)}};
    s.profiles["uid"].leveling = {process, "com.b"};
    s.shortcutApp = process;
    // The two optionals end differently: an exclusion set that loses its last entry stays as an
    // empty set, while shortcutApp becomes absent.
    const ListeningSettings storable = s.normalizedForStorage();
    EXPECT_EQ(storable.excludedApps, std::set<std::string>{});
    EXPECT_EQ(storable.shortcutApp, std::nullopt);  // falls back to the foreground application
    EXPECT_TRUE(storable.leveling.empty());
    // The profile itself survives, or at() would throw; only its process-scoped entries are
    // removed.
    const ListeningProfile& profile = storable.profiles.at("uid");
    EXPECT_EQ(profile.apps, (std::map<std::string, VolumeSetting>{{"com.b", VolumeSetting(0.2, false, 0)}}));
    EXPECT_TRUE(profile.equalizers.empty());
    EXPECT_TRUE(profile.limiters.empty());
    EXPECT_EQ(profile.leveling, std::set<std::string>{"com.b"});
}

TEST(ListeningSettingsStore, LoadAndSave) {
    MemoryUserDefaults defaults;
    ListeningSettingsStore store(defaults);
    const ListeningSettings empty = store.load();
    EXPECT_EQ(empty, ListeningSettings{});
    // Loading alone must not write, even when there is nothing stored yet.
    EXPECT_EQ(defaults.writeCount(), 0);

    ListeningSettings s = everythingSet();
    // This step and the process in leveling both break the rules for storage, so save() has to
    // clean its own copy.
    s.volumeStep = 0.3;
    s.leveling.insert(process);
    const ListeningSettings caller = s;
    store.save(s);
    EXPECT_EQ(s, caller);  // the caller's value is not changed
    // A second store on the same defaults shows that the value was really written and not just
    // remembered by the first.
    const ListeningSettings loaded = ListeningSettingsStore(defaults).load();
    EXPECT_EQ(loaded.volumeStep, 0.25);
    EXPECT_FALSE(loaded.leveling.contains(process));
    ListeningSettings expected = everythingSet();
    expected.volumeStep = 0.25;
    EXPECT_EQ(loaded, expected);

    // Loading cleans what it reads, and keeps optionals that were absent absent.
    Json raw = stored(ListeningSettings{});
    // Out of range but of the right type, so it is decoded and then cleaned: a step of 0 becomes
    // the lower bound 0.01, not the default 0.05 that a mistyped step would get.
    raw["volumeStep"] = 0;
    raw["master"] = Json{{"volume", 2}, {"muted", false}, {"balance", -1}};
    defaults.setData("listeningSettings.v1", raw.dump());
    const ListeningSettings cleaned = store.load();
    EXPECT_EQ(cleaned.volumeStep, 0.01);
    EXPECT_EQ(cleaned.master, VolumeSetting(1, false, 0));
    EXPECT_FALSE(cleaned.autoControlNewApps);
    EXPECT_FALSE(cleaned.excludedApps);
}

// A stored value with bad or missing fields keeps its good fields; only those take their
// defaults, and the original is kept before it is first replaced.
TEST(ListeningSettingsStore, BadFieldsTakeTheirDefaultsAndTheOriginalIsKept) {
    // Taken in its storable form, so that cleaning has nothing left to change and a difference can
    // only come from the damage.
    const ListeningSettings good = everythingSet().normalizedForStorage();
    // Each row states one loss twice: damage edits the stored JSON, and expect makes the same loss
    // in the value that load() should return.
    const struct {
        const char* what;
        std::function<void(Json&)> damage;
        std::function<void(ListeningSettings&)> expect;
    } cases[] = {
        {"a master that does not decode",
         [](Json& j) { j["master"] = Json{{"volume", -5}, {"muted", 2}}; },
         [](ListeningSettings& s) { s.master = ListeningSettings{}.master; }},
        {"a missing set", [](Json& j) { j.erase("pinnedApps"); },
         [](ListeningSettings& s) { s.pinnedApps.clear(); }},
        {"an optional of the wrong type", [](Json& j) { j["shortcutApp"] = 7; },
         [](ListeningSettings& s) { s.shortcutApp.reset(); }},
        {"two bad fields",
         [](Json& j) {
             j["volumeStep"] = "big";
             j["profiles"] = Json::array();
         },
         [](ListeningSettings& s) {
             s.volumeStep = ListeningSettings::defaultVolumeStep;
             s.profiles.clear();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryUserDefaults defaults;
        ListeningSettingsStore store(defaults);
        Json damaged = stored(good);
        c.damage(damaged);
        defaults.setData("listeningSettings.v1", damaged.dump());
        ListeningSettings expected = good;
        c.expect(expected);
        EXPECT_EQ(store.load(), expected.normalizedForStorage());

        ListeningSettings changed = store.load();
        // Any change will do; what matters is the save that follows, which replaces the damaged
        // text with a sound one that loads back equal.
        changed.volumeKeys = false;
        store.save(changed);
        EXPECT_EQ(store.load(), changed);
        // The copy must match the damaged text byte for byte; a re-encoded value would already
        // lack the bad fields.
        const auto kept = defaults.data("listeningSettings.v1.unreadable");
        ASSERT_TRUE(kept);
        EXPECT_EQ(std::string(kept->begin(), kept->end()), damaged.dump());
    }
    // A value that is not an object at all still yields the defaults.
    MemoryUserDefaults defaults;
    // Valid JSON, but an array has no named fields to rescue.
    defaults.setData("listeningSettings.v1", std::string("[1]"));
    EXPECT_EQ(ListeningSettingsStore(defaults).load(), ListeningSettings{}.normalizedForStorage());
}

}  // namespace
}  // namespace tonlark
