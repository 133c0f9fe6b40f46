/*
 * Exercises how volume, equalizer and limiter settings for single applications pass through a
 * key-value store, where each kind is kept as one JSON map under its own key. The fixture gives
 * three preference objects the same in-memory store, so a test can write through an object and
 * inspect the raw text, or plant raw text and read it through an object. The tests fix which
 * values are cleaned, which entries are dropped, which identifiers stay out of the store, and what
 * becomes of a map that cannot be decoded.
 */
#include <gtest/gtest.h>

#include "core/EqualizerPreferences.h"
#include "core/LimiterPreferences.h"
#include "core/VolumePreferences.h"
#include "platform/defaults/MemoryUserDefaults.h"

namespace tonlark {
namespace {

std::string stored(const UserDefaults& d, const std::string& key) {
    const auto data = d.data(key);
    return data ? std::string(data->begin(), data->end()) : "<none>";
}

class PreferencesTest : public ::testing::Test {
protected:
    // Declared first because members are initialised in declaration order and the three objects
    // below are constructed from it.
    MemoryUserDefaults defaults_;
    VolumePreferences volumes_{defaults_};
    EqualizerPreferences equalizers_{defaults_};
    LimiterPreferences limiters_{defaults_};
};

TEST_F(PreferencesTest, VolumesAreSavedCleanAndDefaultEntriesStay) {
    EXPECT_EQ(volumes_.setting("com.apple.Music"), VolumeSetting());
    VolumeSetting loud;
    loud.volume = 4;  // a raw value is cleaned before it is saved
    volumes_.set(loud, "com.apple.Music");
    // A default volume is still written as an entry of its own, unlike a flat equalizer or a
    // default limiter, which erase theirs.
    volumes_.set(VolumeSetting(), "com.apple.Safari");
    // The raw text is compared, so field order and the form 1.0 for whole numbers are part of the
    // expected result. The volume of 4 has become 1.0.
    EXPECT_EQ(stored(defaults_, "appVolumeSettings.v1"),
              R"({"com.apple.Music":{"volume":1.0,"muted":false,"balance":0.0},)"
              R"("com.apple.Safari":{"volume":1.0,"muted":false,"balance":0.0}})");
    volumes_.set(VolumeSetting(0.25, true, 0.5), "com.apple.Music");
    // A second object built over the same store can only know the value from what was written
    // there.
    EXPECT_EQ(VolumePreferences(defaults_).setting("com.apple.Music"), VolumeSetting(0.25, true, 0.5));
}

TEST_F(PreferencesTest, FlatEqualizerAndDefaultLimiterRemoveTheirEntries) {
    equalizers_.set(EqualizerSettings(2, 0, 0), "a");
    equalizers_.set(EqualizerSettings(0, 0, 1), "b");
    limiters_.set(LimiterSettings(true, -3, 100), "a");
    EXPECT_EQ(stored(defaults_, "appLimiter.v1"),
              R"({"a":{"enabled":true,"ceilingDB":-3.0,"releaseMS":100.0}})");
    // Setting the default erases just the entry for "a"; the equalizer map keeps "b", while the
    // limiter map loses its only entry.
    equalizers_.set(EqualizerSettings(), "a");
    limiters_.set(LimiterSettings(), "a");
    EXPECT_EQ(stored(defaults_, "appEqualizer.v1"), R"({"b":{"low":0.0,"mid":0.0,"high":1.0}})");
    EXPECT_EQ(stored(defaults_, "appLimiter.v1"), "{}");  // the map is written even when emptied
    EXPECT_EQ(equalizers_.settings("b"), EqualizerSettings(0, 0, 1));
    EXPECT_EQ(limiters_.settings("a"), LimiterSettings());
}

TEST_F(PreferencesTest, ReadersCleanStoredNumbers) {
    // The maps are planted directly, bypassing set, so the cleaning has to happen on reading: 9
    // becomes 6, -40 becomes -12 and 1e9 becomes 1000, while -1 and 0 are in range and stay.
    defaults_.setData("appEqualizer.v1", std::string(R"({"x":{"low":9,"mid":-1,"high":0}})"));
    defaults_.setData("appLimiter.v1",
                      std::string(R"({"x":{"enabled":true,"ceilingDB":-40,"releaseMS":1e9}})"));
    EXPECT_EQ(equalizers_.settings("x"), EqualizerSettings(6, -1, 0));
    EXPECT_EQ(limiters_.settings("x"), LimiterSettings(true, -12, 1000));
}

TEST_F(PreferencesTest, ProcessRunIdentifiersNeverReachTheDatabase) {
    const std::string pid = "pid:812:1700000000000000";
    volumes_.set(VolumeSetting(0.3, false), pid);
    equalizers_.set(EqualizerSettings(3, 3, 3), pid);
    limiters_.set(LimiterSettings(true, -6, 100), pid);
    // A count of zero shows that none of the three setters wrote anything, not even an empty map.
    EXPECT_EQ(defaults_.writeCount(), 0);
    EXPECT_EQ(volumes_.setting(pid), VolumeSetting(0.3, false));
    EXPECT_EQ(VolumePreferences(defaults_).setting(pid), VolumeSetting());  // in this object only
    // Only the volume object remembers a value for such an identifier; the equalizer and limiter
    // objects drop it and answer with defaults.
    EXPECT_EQ(equalizers_.settings(pid), EqualizerSettings());
    EXPECT_EQ(limiters_.settings(pid), LimiterSettings());

    // Even a stored entry under such an identifier is never read.
    defaults_.setData("appVolumeSettings.v1", R"({")" + pid + R"(":{"volume":0.1,"muted":true}})");
    // The remembered value has to go first, or it would hide whether the planted 0.1 is being
    // read.
    volumes_.forgetTransient(pid);
    EXPECT_EQ(volumes_.setting(pid), VolumeSetting());
    volumes_.set(VolumeSetting(0.3, false), pid);
    // A second identifier makes sure that clearing empties the whole set, where forgetTransient
    // takes one identifier.
    volumes_.set(VolumeSetting(0.4, false), "pid:9:1");
    volumes_.clearTransient();
    EXPECT_TRUE(volumes_.transientSettings().empty());
}

TEST_F(PreferencesTest, OneBadEntryMakesTheWholeMapReadAsDefaults) {
    // The entry "bad" lacks the required "muted". Decoding is all or nothing, so "good" reads as
    // the default volume 1.0 and not as 0.2.
    defaults_.setData("appVolumeSettings.v1",
                      std::string(R"({"good":{"volume":0.2,"muted":false},"bad":{"volume":0.8}})"));
    EXPECT_EQ(volumes_.setting("good"), VolumeSetting());
    defaults_.setData("appEqualizer.v1",
                      std::string(R"({"good":{"low":1,"mid":1,"high":1},"bad":{"low":1}})"));
    EXPECT_EQ(equalizers_.settings("good"), EqualizerSettings());
    // The text would decode as a limiter map; only the type of the stored value, string instead of
    // data, makes it unreadable.
    defaults_.setString("appLimiter.v1", R"({"good":{"enabled":true,"ceilingDB":-3,"releaseMS":100}})");
    EXPECT_EQ(limiters_.settings("good"), LimiterSettings());  // text is not data
}

TEST_F(PreferencesTest, WritingOverAnUndecodableMapKeepsItAside) {
    const std::string bad = R"({"good":{"volume":0.2,"muted":false},"bad":{"volume":0.8}})";
    defaults_.setData("appVolumeSettings.v1", bad);
    // The write starts from an empty map because the old one cannot be decoded, so "good" is not
    // carried over. The old bytes move unchanged to the key with the suffix ".unreadable".
    volumes_.set(VolumeSetting(0.5, false), "new");
    EXPECT_EQ(stored(defaults_, "appVolumeSettings.v1"),
              R"({"new":{"volume":0.5,"muted":false,"balance":0.0}})");
    EXPECT_EQ(stored(defaults_, "appVolumeSettings.v1.unreadable"), bad);

    defaults_.setData("appEqualizer.v1", std::string("not json"));
    equalizers_.set(EqualizerSettings(1, 0, 0), "x");
    EXPECT_EQ(stored(defaults_, "appEqualizer.v1.unreadable"), "not json");
    EXPECT_EQ(equalizers_.settings("x"), EqualizerSettings(1, 0, 0));

    // A value of the wrong type is set aside with its type intact, so it can be read back as an
    // integer. This happens even though saving a default limiter adds no entry.
    defaults_.setInteger("appLimiter.v1", 3);
    limiters_.set(LimiterSettings(), "x");
    EXPECT_EQ(defaults_.integer("appLimiter.v1.unreadable"), 3);
    EXPECT_EQ(stored(defaults_, "appLimiter.v1"), "{}");
}

}  // namespace
}  // namespace tonlark
