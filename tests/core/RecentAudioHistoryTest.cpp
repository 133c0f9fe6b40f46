/*
 * Exercises the list of recently heard audio sources and the store that saves it. Recording puts
 * an entry into a list sorted newest first, with one entry per source ID, a window of 24 hours and
 * at most 100 entries. Pruning applies the window again for a given time. The store saves and
 * loads this list as JSON only while its switch is on, and sets undecodable data aside on saving.
 * Times are passed in, so the boundaries can be checked to the second.
 */
#include <gtest/gtest.h>

#include "core/RecentAudioHistory.h"
#include "core/StoredJson.h"
#include "platform/defaults/MemoryUserDefaults.h"

namespace tonlark {
namespace {

// A fixed moment, so that ages come out exact and do not depend on the machine's clock.
const Date now = Date::fromReferenceSeconds(760'000'000);

Date ago(double seconds) { return now.addingSeconds(-seconds); }

RecentAudioEvent entry(const Uuid& id, Date lastSound, std::string name = "App") {
    return RecentAudioEvent(id, name, "detail", lastSound);
}

// Reduces a history to its IDs in list order, so a test can check order and membership at once.
std::vector<Uuid> ids(const RecentAudioHistory& h) {
    std::vector<Uuid> out;
    for (const auto& e : h.entries) out.push_back(e.id);
    return out;
}

TEST(RecentAudioEvent, CutsNameAndDetailByPerceivedCharacters) {
    // "é" written as e and a combining accent: one character, three bytes.
    std::string longName;
    // Makes 300 characters in 900 bytes. The cut at 256 characters must fall at byte 768, between
    // characters, which counting bytes or code points would not give.
    for (int i = 0; i < 300; ++i) longName += "e\xCC\x81";
    const std::string longDetail(600, 'd');
    const RecentAudioEvent e(Uuid::random(), longName, longDetail, now);
    EXPECT_EQ(e.name, longName.substr(0, 256 * 3));
    EXPECT_EQ(e.detail, std::string(512, 'd'));
    EXPECT_EQ(e.lastSound, now);

    const RecentAudioEvent shortOne(Uuid::random(), "Safari", "", now);
    EXPECT_EQ(shortOne.name, "Safari");
}

TEST(RecentAudioHistory, WindowBoundaries) {
    const Uuid kept = Uuid::random(), old = Uuid::random(), future = Uuid::random();
    RecentAudioHistory h;
    // The window excludes its old end: an age of 86,399 seconds is kept and 86,400 is not. An
    // entry one second ahead of the given time is refused as well.
    h.record(entry(kept, ago(86'399)), now);
    h.record(entry(old, ago(86'400)), now);
    h.record(entry(future, now.addingSeconds(1)), now);
    EXPECT_EQ(ids(h), std::vector<Uuid>{kept});
    h.record(entry(old, now), now);  // exactly now is inside
    EXPECT_EQ(ids(h), (std::vector<Uuid>{old, kept}));

    // Pruning at an earlier time drops entries dated after it.
    h.prune(ago(10));
    // Seen from ten seconds earlier, the entry dated now lies in the future and goes; the other is
    // then 86,389 seconds old and stays.
    EXPECT_EQ(ids(h), std::vector<Uuid>{kept});
    // One second later the remaining entry reaches an age of exactly 86,400 seconds and drops out.
    h.prune(now.addingSeconds(1));
    EXPECT_TRUE(h.entries.empty());
}

TEST(RecentAudioHistory, RecordingReplacesTheSourceEntry) {
    const Uuid a = Uuid::random(), b = Uuid::random();
    RecentAudioHistory h;
    h.record(entry(a, ago(100)), now);
    h.record(entry(b, ago(50)), now);
    // The 100-second-old entry of the same ID is removed, and the new one, 10 seconds old, sorts
    // ahead of the 50-second-old entry.
    h.record(entry(a, ago(10), "App again"), now);
    ASSERT_EQ(ids(h), (std::vector<Uuid>{a, b}));
    EXPECT_EQ(h.entries[0].name, "App again");

    // An entry outside the window leaves the old one of the same source in place.
    const RecentAudioHistory before = h;
    // The window has to be checked before the old entry is removed. Otherwise an entry that is too
    // old, or one dated in the future, would wipe out a valid one and leave nothing for that
    // source.
    h.record(entry(a, ago(90'000)), now);
    h.record(entry(b, now.addingSeconds(5)), now);
    EXPECT_EQ(h, before);
}

TEST(RecentAudioHistory, KeepsTheNewestHundred) {
    RecentAudioHistory h;
    std::vector<Uuid> made;
    // Every entry is a second older than the one before, so the order of creation is also the
    // expected order of the list.
    for (int i = 0; i < 100; ++i) {
        made.push_back(Uuid::random());
        h.record(entry(made.back(), ago(1000 + i)), now);  // made[0] newest, made[99] oldest
    }
    ASSERT_EQ(h.entries.size(), 100u);
    EXPECT_EQ(ids(h), made);

    const RecentAudioHistory full = h;
    h.record(entry(Uuid::random(), ago(5000)), now);  // older than all: sorted last and cut
    EXPECT_EQ(h, full);

    // The list is full here, so adding an entry at the front must push out the oldest, which is
    // 1,099 seconds old.
    const Uuid newest = Uuid::random();
    h.record(entry(newest, ago(1)), now);
    ASSERT_EQ(h.entries.size(), 100u);
    EXPECT_EQ(h.entries.front().id, newest);
    EXPECT_EQ(h.entries.back().id, made[98]);  // the 101st, made[99], was dropped
}

TEST(RecentAudioHistory, EqualDatesKeepTheirOrder) {
    const Uuid first = Uuid::random(), second = Uuid::random(), third = Uuid::random(),
               newer = Uuid::random();
    RecentAudioHistory h;
    // The list is assigned directly, out of order, so prune has to sort it. The sort must be
    // stable: the two entries aged 60 seconds keep their relative order behind the newer one.
    h.entries = {entry(first, ago(60)), entry(newer, ago(5)), entry(second, ago(60))};
    h.prune(now);
    EXPECT_EQ(ids(h), (std::vector<Uuid>{newer, first, second}));
    h.record(entry(third, ago(60)), now);  // a new entry goes after those of the same date
    EXPECT_EQ(ids(h), (std::vector<Uuid>{newer, first, second, third}));
    h.record(entry(first, ago(60)), now);  // re-recorded: now the last of its date
    EXPECT_EQ(ids(h), (std::vector<Uuid>{newer, second, third, first}));
}

TEST(RecentAudioHistory, JsonForm) {
    RecentAudioHistory h;
    // Parsed from lower case; the JSON below is expected to carry the same ID in upper case.
    const Uuid id = *Uuid::parse("c0ffee00-1234-4abc-8def-000000000001");
    // The fraction .25 is exact in binary, so the date can be compared for equality after a round
    // trip.
    h.entries = {RecentAudioEvent(id, "Safari", "YouTube", Date::fromReferenceSeconds(759'999'000.25))};
    const auto text = encodeJson(h);
    ASSERT_TRUE(text);
    const Json j = *parseJson(*text);
    EXPECT_EQ(j, (Json{{"entries", Json::array({Json{{"id", "C0FFEE00-1234-4ABC-8DEF-000000000001"},
                                                     {"name", "Safari"},
                                                     {"detail", "YouTube"},
                                                     {"lastSound", 759'999'000.25}}})}}));
    EXPECT_EQ(decodeJson<RecentAudioHistory>(*text), h);

    for (const char* key : {"id", "name", "detail", "lastSound"}) {
        // A fresh copy for each key, so exactly one field is missing whenever decoding is expected
        // to fail.
        Json broken = j;
        broken["entries"][0].erase(key);
        EXPECT_FALSE(decodeJson<RecentAudioHistory>(broken.dump())) << key;
    }
    Json wrongType = j;
    wrongType["entries"][0]["lastSound"] = "yesterday";
    EXPECT_FALSE(decodeJson<RecentAudioHistory>(wrongType.dump()));
    // The list itself is required too: an empty object does not decode as an empty history.
    EXPECT_FALSE(decodeJson<RecentAudioHistory>("{}"));
}

TEST(RecentAudioHistoryStore, SavesOnlyWhileEnabled) {
    MemoryUserDefaults defaults;
    RecentAudioHistoryStore store(defaults);
    RecentAudioHistory h;
    h.record(entry(Uuid::random(), ago(10)), now);

    // With no flag stored the switch counts as off.
    EXPECT_FALSE(store.isEnabled());
    store.save(h);
    EXPECT_FALSE(defaults.hasObject("recentAudioHistory.v1"));

    // With the flag absent, a stored history is not read and not replaced.
    defaults.setData("recentAudioHistory.v1", *encodeJson(h));
    EXPECT_TRUE(store.load(now).entries.empty());
    // Saving an empty history would overwrite the planted one if the switch were not checked
    // first.
    store.save(RecentAudioHistory{});
    EXPECT_EQ(readStoredJson<RecentAudioHistory>(defaults, "recentAudioHistory.v1"), h);

    // Text is not accepted as a flag, even "yes"; setEnabled then replaces it with a real boolean.
    defaults.setString("recentAudioHistoryEnabled.v1", "yes");
    EXPECT_FALSE(store.isEnabled());
    store.setEnabled(true);
    EXPECT_EQ(defaults.boolean("recentAudioHistoryEnabled.v1"), true);
    // The entry is 10 seconds old in this load and 86,410 seconds old in the next one, which is
    // past the window.
    EXPECT_EQ(store.load(now), h);
    // Loading prunes to the time given.
    EXPECT_TRUE(store.load(now.addingSeconds(86'400)).entries.empty());

    // Clearing removes the saved history but leaves the user's choice to record switched on.
    store.clear();
    EXPECT_FALSE(defaults.hasObject("recentAudioHistory.v1"));
    EXPECT_TRUE(store.isEnabled());
}

TEST(RecentAudioHistoryStore, StoredNamesAreReadUncut) {
    MemoryUserDefaults defaults;
    RecentAudioHistoryStore store(defaults);
    store.setEnabled(true);
    RecentAudioHistory h;
    h.entries = {entry(Uuid::random(), ago(1))};
    // Assigning the field avoids the constructor, which would cut the name to 256 characters. The
    // full length after loading shows that decoding does not apply that cut.
    h.entries[0].name = std::string(300, 'n');
    store.save(h);
    EXPECT_EQ(store.load(now).entries.at(0).name.size(), 300u);
}

TEST(RecentAudioHistoryStore, UnreadableHistoryIsKeptUntilTheUserClears) {
    MemoryUserDefaults defaults;
    RecentAudioHistoryStore store(defaults);
    store.setEnabled(true);
    // The single entry lacks three required fields, so the history cannot be decoded and loads as
    // empty.
    defaults.setData("recentAudioHistory.v1", std::string(R"({"entries":[{"id":"x"}]})"));
    EXPECT_TRUE(store.load(now).entries.empty());

    // Even an empty history must not silently replace undecodable data, which is first moved to
    // the second key.
    store.save(RecentAudioHistory{});
    EXPECT_TRUE(defaults.hasObject("recentAudioHistory.v1.unreadable"));
    // Clearing must take the copy set aside as well, or the listening history would outlive the
    // user's request.
    store.clear();
    EXPECT_FALSE(defaults.hasObject("recentAudioHistory.v1"));
    EXPECT_FALSE(defaults.hasObject("recentAudioHistory.v1.unreadable"));
}

}  // namespace
}  // namespace tonlark
