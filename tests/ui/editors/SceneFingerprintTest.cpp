/*
 * Checks how a scene is reduced to the small drawing of its mix: which entries it lists and in
 * what order, how the summary cuts them to four rows and a count, and the width, text and colour
 * of a level bar. The functions are called directly on a library built by hand, without a window
 * or a simulated machine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/editors/SceneMixFingerprint.h"
#include "ui/kit/StudioPalette.h"

namespace tonlark {
namespace {

using Fingerprint = SceneMixFingerprint;

// A library of three applications and two groups, in an order unlike any map's.
struct Library {
    Library() {
        library.apps = {{"com.z.last", "Zebra"}, {"com.a.first", "Alpha"}, {"com.m.mid", "Mango"}};
        library.groups = {AppGroup::named("Voice"), AppGroup::named("Music")};
    }
    Uuid group(int i) const { return library.groups[std::size_t(i)].id; }
    MixerLibrary library;
};

std::vector<std::string> names(const std::vector<Fingerprint::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

TEST(SceneMixFingerprint, EntriesFollowTheLibraryAppsBeforeGroupsAndSkipWhatItNoLongerHas) {
    const Library l;
    AudioScene scene = AudioScene::make("Mix",
                                        {{"com.m.mid", VolumeSetting(0.5, false)},
                                         {"com.gone", VolumeSetting(1, false)},
                                         {"com.z.last", VolumeSetting(0.2, true)}},
                                        {{l.group(1), VolumeSetting(0.7, false)}, {Uuid::random(), VolumeSetting()}});
    const auto entries = Fingerprint::entries(scene, l.library);
    // The scene's map is sorted by id and would give Mango before Zebra; the library's order puts
    // Zebra first. Alpha is absent because the scene holds no level for it, com.gone and the
    // random group because the library does not know them.
    EXPECT_EQ(names(entries), (std::vector<std::string>{"Zebra", "Mango", "Music"}));
    EXPECT_EQ(entries[0].id, "app:com.z.last");
    // The prefixes keep applications and groups apart within the one list.
    EXPECT_EQ(entries[2].id, "group:" + l.group(1).text());
    EXPECT_EQ(entries[0].setting, VolumeSetting(0.2, true));
    EXPECT_EQ(Fingerprint::summary(scene, l.library).more, 0);  // the missing items count nowhere
}

TEST(SceneMixFingerprint, AtMostFourRowsThenACountAndTheEqualizerBadgeOnlyForAShapedOne) {
    const Library l;
    const VolumeSetting v(0.5, false);
    const struct {
        const char* name;
        std::map<std::string, VolumeSetting> apps;
        std::map<Uuid, VolumeSetting> groups;
        // No map at all and a map holding only flat settings are different scenes, yet neither may
        // show the badge. NAN in a setting has to count as flat as well.
        std::optional<std::map<std::string, EqualizerSettings>> eq;
        std::size_t rows;
        // Counts the entries left over after the four rows: three applications and two groups give
        // 4 rows and 1 more.
        int more;
        bool badge;
    } cases[] = {
        {"nothing", {}, {}, std::nullopt, 0, 0, false},
        {"only a shaped equaliser", {}, {}, std::map<std::string, EqualizerSettings>{{"com.a.first", {0, 2, 0}}}, 0, 0,
         true},
        {"only flat equalisers", {}, {}, std::map<std::string, EqualizerSettings>{{"com.a.first", {}}}, 0, 0, false},
        {"an out-of-range value sanitised flat", {}, {},
         std::map<std::string, EqualizerSettings>{{"com.a.first", {NAN, 0, 0}}}, 0, 0, false},
        {"four", {{"com.a.first", v}, {"com.m.mid", v}, {"com.z.last", v}}, {{l.group(0), v}}, std::nullopt, 4, 0,
         false},
        {"five", {{"com.a.first", v}, {"com.m.mid", v}, {"com.z.last", v}}, {{l.group(0), v}, {l.group(1), v}},
         std::nullopt, 4, 1, false},
    };
    for (const auto& c : cases) {
        AudioScene scene = AudioScene::make("Mix", c.apps, c.groups);
        // make() is given only the name and the two level maps, so the equalizers are set
        // afterwards.
        scene.equalizers = c.eq;
        const auto s = Fingerprint::summary(scene, l.library);
        EXPECT_EQ(s.rows.size(), c.rows) << c.name;
        EXPECT_EQ(s.more, c.more) << c.name;
        EXPECT_EQ(s.includesEqualizer, c.badge) << c.name;
    }
}

TEST(SceneMixFingerprint, BarGeometryAndColours) {
    const struct {
        double volume;
        bool muted;
        // The width is the share of the available room with a floor of 6: 200 * 0.5 = 100, but 200
        // * 0.01 = 2 becomes 6, and so does 0.75 of no room at all. A muted bar is 10 wide
        // whatever its volume, 0.9 or 0.0.
        double available, width;
        const char* value;
    } cases[] = {
        {0.5, false, 200, 100, "50%"}, {1.0, false, 200, 200, "100%"}, {0.0, false, 200, 6, "0%"},
        {0.01, false, 200, 6, "1%"},   {0.9, true, 200, 10, "Muted"},  {0.0, true, 200, 10, "Muted"},
        {0.75, false, 0, 6, "75%"},
    };
    for (const auto& c : cases) {
        const VolumeSetting setting(c.volume, c.muted);
        EXPECT_DOUBLE_EQ(Fingerprint::levelWidth(setting, c.available), c.width) << c.volume << " " << c.muted;
        EXPECT_EQ(Fingerprint::valueText(setting), QString::fromLatin1(c.value));
    }
    for (const bool dark : {false, true}) {
        const AppearanceFlags flags{dark, false, false};
        EXPECT_EQ(Fingerprint::trackColor(flags), SystemColors::primary(flags).at(dark ? 0.11 : 0.08));
        // Both have the same volume, so a difference in colour can come only from the mute flag.
        const VolumeSetting on(0.5, false), off(0.5, true);
        EXPECT_EQ(Fingerprint::levelColor(on, true, flags), StudioPalette::accentBright(flags));
        EXPECT_EQ(Fingerprint::levelColor(on, false, flags), StudioPalette::accent(flags).at(0.8));
        EXPECT_EQ(Fingerprint::levelColor(off, true, flags), StudioPalette::caution(flags).at(0.6));
        // The second argument picks between two accent colours for an audible level but makes no
        // difference for a muted one.
        EXPECT_EQ(Fingerprint::levelColor(off, false, flags), StudioPalette::caution(flags).at(0.6));
    }
}

}  // namespace
}  // namespace tonlark
