/*
 * Checks how JSON values in a defaults store are read, written, updated and removed, and what
 * becomes of a stored value that does not decode. Tests put raw bytes under a key, call a helper
 * or a typed store, then look at what is left under that key and under its ".unreadable" copies.
 * Steps within a test build on each other, because the store keeps its contents between calls. The
 * concurrency test leaves memory stores behind: forked children share one file, and the parent
 * reads it after they have all exited.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "core/EqualizerPreferences.h"
#include "core/LimiterPreferences.h"
#include "core/ListeningSettings.h"
#include "core/MixerLibrary.h"
#include "core/RecentAudioHistory.h"
#include "core/StoredJson.h"
#include "core/VolumePreferences.h"
#include "platform/defaults/FileUserDefaults.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/scheduler/ManualScheduler.h"
#include "support/TemporaryFolder.h"

namespace tonlark {
namespace {

using Levels = std::map<std::string, double>;

std::string text(const UserDefaults::Data& d) { return {d.begin(), d.end()}; }

TEST(StoredJson, ReadsNothingForMissingWrongTypeOrUndecodableValues) {
    MemoryUserDefaults d;
    EXPECT_FALSE(readStoredJson<Levels>(d, "k"));
    d.setString("k", R"({"a":1})");  // text, not data
    EXPECT_FALSE(readStoredJson<Levels>(d, "k"));
    // This is well-formed JSON, but "loud" is not a number, so decoding to a map of doubles fails
    // as a whole.
    d.setData("k", std::string(R"({"a":"loud"})"));
    EXPECT_FALSE(readStoredJson<Levels>(d, "k"));
    d.setData("k", std::string(R"({"a":0.5})"));
    EXPECT_EQ(readStoredJson<Levels>(d, "k"), (Levels{{"a", 0.5}}));
}

TEST(StoredJson, EveryUndecodableValueIsKeptWithoutReplacingAnEarlierCopy) {
    MemoryUserDefaults d;
    d.setData("k", std::string(R"({"a":0.5,"b":"broken"})"));
    // One bad entry spoils the whole old value: the good "a" is not merged into the new map, and
    // the old bytes are set aside exactly as they were.
    ASSERT_TRUE(writeStoredJson(d, "k", Levels{{"c", 1}}));
    EXPECT_EQ(text(*d.data("k")), R"({"c":1.0})");
    EXPECT_EQ(text(*d.data("k.unreadable")), R"({"a":0.5,"b":"broken"})");

    // A good value is replaced without a copy; a second corruption gets a copy of its own.
    writeStoredJson(d, "k", Levels{{"d", 1}});
    EXPECT_FALSE(d.hasObject("k.unreadable.2"));
    d.setData("k", std::string("garbage"));
    // Removing a key also sets an undecodable value aside first. The plain ".unreadable" name is
    // taken by the earlier copy, so this one gets the suffix ".2".
    removeStoredJson<Levels>(d, "k");
    EXPECT_FALSE(d.hasObject("k"));
    EXPECT_EQ(text(*d.data("k.unreadable")), R"({"a":0.5,"b":"broken"})");
    EXPECT_EQ(text(*d.data("k.unreadable.2")), "garbage");

    // The same bad value is not copied twice, and the newest five copies are kept.
    d.setData("k", std::string("garbage"));
    writeStoredJson(d, "k", Levels{});
    EXPECT_FALSE(d.hasObject("k.unreadable.3"));
    // Two copies exist already, so "bad 3" to "bad 5" fill the five places. "bad 6" and "bad 7"
    // then each push out the oldest copy and the rest move down, which leaves "bad 3" under the
    // name without a number.
    for (int i = 3; i <= 7; ++i) {
        d.setData("k", "bad " + std::to_string(i));
        writeStoredJson(d, "k", Levels{});
    }
    EXPECT_EQ(text(*d.data("k.unreadable")), "bad 3");
    EXPECT_EQ(text(*d.data("k.unreadable.2")), "bad 4");
    EXPECT_EQ(text(*d.data("k.unreadable.5")), "bad 7");
    EXPECT_FALSE(d.hasObject("k.unreadable.6"));
}

TEST(StoredJson, UpdateChangesTheStoredValueOrTheFallbackAndKeepsAnUndecodableOne) {
    MemoryUserDefaults d;
    // The returned function captures its own copy of the key, so it stays valid after add returns.
    // A missing entry starts at 0 and becomes 1.
    const auto add = [](std::string key) {
        return std::function<void(Levels&)>([key](Levels& m) { m[key] += 1; });
    };
    // Nothing is stored yet, so the change is applied to the fallback and both "start" and "a" end
    // up in the store.
    updateStoredJson<Levels>(d, "k", Levels{{"start", 0}}, add("a"));
    EXPECT_EQ(readStoredJson<Levels>(d, "k"), (Levels{{"start", 0}, {"a", 1}}));
    // The stored value decodes, so the empty fallback is ignored: "start" stays and "a" goes from
    // 1 to 2.
    updateStoredJson<Levels>(d, "k", Levels{}, add("a"));
    EXPECT_EQ(readStoredJson<Levels>(d, "k"), (Levels{{"start", 0}, {"a", 2}}));
    // An array that is never closed does not decode, so the update starts from the empty fallback
    // and only "b" results.
    d.setData("k", std::string("[1"));
    updateStoredJson<Levels>(d, "k", Levels{}, add("b"));
    EXPECT_EQ(readStoredJson<Levels>(d, "k"), (Levels{{"b", 1}}));
    EXPECT_EQ(text(*d.data("k.unreadable")), "[1");
}

// A value nested far deeper than any stored value is undecodable: every store starts with its
// defaults instead of exhausting the stack, and keeps the value aside when it first writes.
TEST(StoredJson, DeeplyNestedValuesReadAsDefaultsInEveryStore) {
    // Both texts are balanced, so their depth alone makes them undecodable, not a syntax error.
    const std::size_t depth = 100'000;
    const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i) objects += R"({"a":)";
    objects += "1" + std::string(depth, '}');

    for (const std::string& deep : {arrays, objects}) {
        MemoryUserDefaults d;
        d.setBool(std::string(RecentAudioHistoryStore::flagKey), true);
        // The values are in place before the stores are built, so a store that reads in its
        // constructor meets them too.
        for (const char* key : {VolumePreferences::key, EqualizerPreferences::key, LimiterPreferences::key,
                                "listeningSettings.v1", "mixerLibrary.v1", "recentAudioHistory.v1"}) {
            d.setData(key, deep);
        }
        VolumePreferences volumes(d);
        EqualizerPreferences equalizers(d);
        LimiterPreferences limiters(d);
        ListeningSettingsStore listening(d);
        MixerLibraryStore library(d);
        RecentAudioHistoryStore history(d);
        EXPECT_EQ(volumes.setting("com.example.app"), VolumeSetting());
        EXPECT_EQ(equalizers.settings("com.example.app"), EqualizerSettings());
        EXPECT_EQ(limiters.settings("com.example.app"), LimiterSettings());
        EXPECT_EQ(listening.load(), ListeningSettings{}.normalizedForStorage());
        EXPECT_EQ(library.load(), MixerLibrary{});
        EXPECT_TRUE(history.load(Date::fromReferenceSeconds(800'000'000)).entries.empty());
        EXPECT_FALSE(decodeJson<Levels>(deep));

        volumes.set(VolumeSetting(0.5, false, 0), "com.example.app");
        listening.save(ListeningSettings{});
        library.save(MixerLibrary{});
        EXPECT_EQ(volumes.setting("com.example.app").volume, 0.5);
        for (const char* key : {"appVolumeSettings.v1.unreadable", "listeningSettings.v1.unreadable",
                                "mixerLibrary.v1.unreadable"}) {
            // Comparing sizes keeps a failure message short: the texts are 200,000 bytes for the
            // arrays and 600,001 for the objects.
            EXPECT_EQ(d.data(key)->size(), deep.size()) << key;
        }
    }
    // Nesting up to the limit still decodes.
    using Nested = std::vector<std::vector<std::vector<int>>>;
    EXPECT_EQ(decodeJson<Nested>("[[[1]]]"), (Nested{{{1}}}));
    // The limit is inclusive: exactly maxJsonDepth open arrays parse, and one more is refused.
    EXPECT_TRUE(parseJson(std::string(maxJsonDepth, '[') + std::string(maxJsonDepth, ']')));
    EXPECT_FALSE(parseJson(std::string(maxJsonDepth + 1, '[') + std::string(maxJsonDepth + 1, ']')));
}

// Text that is not UTF-8 (a name in Latin-1, say) is written with U+FFFD in place of its bad
// bytes, so one such name never stops a store from saving.
TEST(StoredJson, TextThatIsNotUtf8IsSavedWithReplacementCharacters) {
    MemoryUserDefaults d;
    MixerLibraryStore library(d);
    MixerLibrary saved;
    // The byte E9 opens a three-byte sequence in UTF-8, but nothing follows it here, so it becomes
    // a single U+FFFD, written as EF BF BD. The second app shows that its neighbour's bad name
    // does not affect it.
    saved.apps = {MixerApp{"org.example.cafe", "Caf\xe9"}, MixerApp{"org.example.ok", "Fine"}};
    library.save(saved);
    const MixerLibrary loaded = library.load();
    ASSERT_EQ(loaded.apps.size(), 2u);
    EXPECT_EQ(loaded.apps[0].name, "Caf\xef\xbf\xbd");
    EXPECT_EQ(loaded.apps[1].name, "Fine");

    d.setBool(std::string(RecentAudioHistoryStore::flagKey), true);
    RecentAudioHistoryStore history(d);
    RecentAudioHistory h;
    const Date now = Date::fromReferenceSeconds(800'000'000);
    h.entries = {RecentAudioEvent(*Uuid::parse("c0ffee00-1234-4abc-8def-000000000001"), "Caf\xe9", "\xff\xfe", now)};
    history.save(h);
    const auto back = history.load(now);
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_EQ(back.entries[0].name, "Caf\xef\xbf\xbd");
    // FF and FE can never occur in UTF-8, so each byte gets a replacement character of its own.
    EXPECT_EQ(back.entries[0].detail, "\xef\xbf\xbd\xef\xbf\xbd");
}

// Adding a large offset to a small number such as 0.1 loses digits in a double, so converting
// between reference dates and back need not give the same number. The encoded text must match the
// text read all the same.
TEST(StoredJson, DatesAreWrittenBackWithTheDigitsTheyWereReadWith) {
    for (const char* stored : {"700000000.123", "0.1", "-12345.678901", "759999000.25"}) {
        const auto date = decodeJson<Date>(stored);
        ASSERT_TRUE(date) << stored;
        EXPECT_EQ(encodeJson(*date), stored);
        EXPECT_EQ(*date, Date::fromSecondsSince1970(std::stod(stored) + Date::referenceDateOffset));
    }
    // A date that moved is written from its new value.
    EXPECT_EQ(encodeJson(decodeJson<Date>("100.5")->addingSeconds(1)), "101.5");
}

TEST(StoredJson, NonDataValuesAreKeptAsTheyWereAndGoodOrMissingOnesAreNot) {
    MemoryUserDefaults d;
    // The value is an integer, not data. Its copy keeps that type, which is why it is read back
    // with integer().
    d.setInteger("k", 7);
    writeStoredJson(d, "k", Levels{});
    EXPECT_EQ(d.integer("k.unreadable"), 7);

    MemoryUserDefaults clean;
    // Covers a write over a missing key, a write over a good value and the removal of a good
    // value; none of them may leave a copy.
    writeStoredJson(clean, "k", Levels{{"a", 1}});
    writeStoredJson(clean, "k", Levels{{"a", 2}});
    removeStoredJson<Levels>(clean, "k");
    EXPECT_FALSE(clean.hasObject("k.unreadable"));
}

TEST(StoredJson, AValueThatCannotBeEncodedWritesNothing) {
    MemoryUserDefaults d;
    d.setData("k", std::string("garbage"));
    // JSON has no NaN, so encoding fails. That has to come to light before the old value is copied
    // or replaced, since a failed write must leave the store untouched.
    EXPECT_FALSE(writeStoredJson(d, "k", Levels{{"a", std::nan("")}}));
    EXPECT_EQ(text(*d.data("k")), "garbage");
    EXPECT_FALSE(d.hasObject("k.unreadable"));
}

// Four processes add entries to one stored map at the same time; two write every change at
// once, two gather their changes and flush them at the end. Every entry survives.
TEST(StoredJson, ConcurrentUpdatesFromSeveralProcessesLoseNothing) {
    testing::TemporaryFolder folder;
    const auto file = folder.path() / "defaults.json";
    constexpr int processes = 4, entries = 50;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ManualClock clock;
            ManualScheduler scheduler(clock);
            // Each child opens its own store after the fork, so no store state is shared except
            // through the file. Even children write directly; odd ones get a scheduler whose clock
            // is not advanced here, so they depend on the flush below.
            auto d = p % 2 == 0 ? std::make_unique<FileUserDefaults>(file)
                                : std::make_unique<FileUserDefaults>(file, scheduler, clock);
            for (int i = 0; i < entries; ++i) {
                // Ids such as "2-17" are unique across the children, so a lost update shows up as
                // a map with fewer than 4 * 50 = 200 entries.
                const std::string id = std::to_string(p) + "-" + std::to_string(i);
                updateStoredJson<Levels>(*d, "k", Levels{}, [id](Levels& m) { m[id] = 1; });
            }
            // The flush must come first because _exit runs no destructors. _exit also skips the
            // exit handlers inherited from the parent, and the exit status is how a child reports
            // failure, as expectations recorded in its memory would be lost.
            d->flush();
            ::_exit(d->lastWriteSucceeded() && !d->hasPendingWrites() ? 0 : 1);
        }
        children.push_back(child);
    }
    // All children must have ended before the file is read, or entries still being written would
    // be missed.
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // A new store object reads the file, so the result comes from disk and not from a cache.
    const auto stored = readStoredJson<Levels>(FileUserDefaults(file), "k");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), static_cast<std::size_t>(processes * entries));
}

}  // namespace
}  // namespace tonlark
