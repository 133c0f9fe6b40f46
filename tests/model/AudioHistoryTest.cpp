/*
 * Tests AudioHistory, which keeps the recent sounds per source in memory and mirrors them to the
 * defaults through RecentAudioHistoryStore. A record passes the saving switch, the time window and
 * a per-source throttle before it changes the list and is written. The tests look at both sides,
 * the entries and throttle memory of the object and the list left in the store, because clearing,
 * pruning and switching off must keep them in step. Time comes from a manual clock, so ages and
 * gaps are exact.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "core/RecentAudioHistory.h"
#include "model/AudioHistory.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/MemoryUserDefaults.h"

namespace tonlark {
namespace {

// The defaults belong to the fixture and outlive each AudioHistory, so calling make() twice in a
// test acts like quitting and launching again.
class AudioHistoryTest : public ::testing::Test {
protected:
    // Saving on, an empty database, and a model that records.
    void SetUp() override { RecentAudioHistoryStore(defaults).setEnabled(true); }

    std::unique_ptr<AudioHistory> make(bool records = true) {
        return std::make_unique<AudioHistory>(defaults, records, clock);
    }
    Date ago(double seconds) const { return clock.now().addingSeconds(-seconds); }
    // Reads the stored list independently of the AudioHistory under test. The switch is turned on
    // for the load and then put back, so the list can be inspected whatever the setting. Since
    // this touches the switch, tests that compare writeCount take the count before calling it.
    RecentAudioHistory stored() {
        RecentAudioHistoryStore store(defaults);
        const bool wasOn = store.isEnabled();
        store.setEnabled(true);
        RecentAudioHistory h = store.load(clock.now());
        store.setEnabled(wasOn);
        return h;
    }
    // Asks whether the key exists at all, which tells a removed list from a stored but empty one.
    // Clearing leaves the first, pruning can leave the second.
    bool hasStoredList() const {
        return defaults.hasObject(std::string(RecentAudioHistoryStore::historyKey));
    }
    // Plants a list as an earlier launch would have left it, without passing through the window
    // check or throttle of AudioHistory::record.
    void storeEntries(std::vector<RecentAudioEvent> entries) {
        RecentAudioHistoryStore store(defaults);
        const bool wasOn = store.isEnabled();
        store.setEnabled(true);
        store.save(RecentAudioHistory{std::move(entries)});
        store.setEnabled(wasOn);
    }

    MemoryUserDefaults defaults;
    ManualClock clock;
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
};

TEST_F(AudioHistoryTest, ThrottlesUnforcedWritesPerSourceBySoundTime) {
    struct Case {
        const char* name;
        // The throttle compares sound times, not the moment of the call: the clock never moves in
        // this test. With the first sound 60 s ago, a gap of 5.0 puts the second 55 s ago and it
        // is written, while 4.9 is dropped.
        double gap;  // the second record's sound time after the first
        bool force;
        bool written;
    };
    const Case cases[] = {
        {"4.9 s later", 4.9, false, false},    {"5.0 s later", 5.0, false, true},
        {"forced 1 s later", 1.0, true, true}, {"earlier (the clock went back)", -3.0, false, true},
        {"forced earlier", -3.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = make();
        const Date first = ago(60);
        const Date second = first.addingSeconds(c.gap);
        history->record(a, "Music", "playing", first);
        const int writes = defaults.writeCount();
        history->record(a, "Music", "playing", second, c.force);

        ASSERT_EQ(history->entries().size(), 1u);
        EXPECT_EQ(history->entries()[0].lastSound, c.written ? second : first);
        EXPECT_EQ(history->lastWrite().at(a), c.written ? second : first);
        EXPECT_EQ(defaults.writeCount(), writes + (c.written ? 1 : 0));  // one write per recorded source
        EXPECT_EQ(stored().entries, history->entries());
        // Removes the stored list, so the next case starts empty when make() loads from the same
        // defaults.
        history->clear();
    }
}

TEST_F(AudioHistoryTest, TheThrottleIsPerSource) {
    auto history = make();
    history->record(a, "Music", "", ago(10));
    // The two sounds are only 1 s apart, so a throttle shared between sources would drop this one.
    // The newer sound comes first in the list.
    history->record(b, "Video", "", ago(9));
    ASSERT_EQ(history->entries().size(), 2u);
    EXPECT_EQ(history->entries()[0].id, b);
    EXPECT_EQ(history->entries()[1].id, a);
}

TEST_F(AudioHistoryTest, EntriesNotifyOnlyWhenTheListChanges) {
    auto history = make();
    QSignalSpy entries(history.get(), &AudioHistory::entriesUpdated);
    history->record(a, "Music", "playing", ago(30));
    EXPECT_EQ(entries.count(), 1);
    // The clock stands still, so ago(30) gives the same time again. Force gets the record past the
    // throttle, yet the equal entry must not notify.
    history->record(a, "Music", "playing", ago(30), true);  // the same entry again
    EXPECT_EQ(entries.count(), 1);
    history->refresh();  // nothing to prune
    EXPECT_EQ(entries.count(), 1);
    history->record(a, "Music", "paused", ago(30), true);  // a changed detail
    EXPECT_EQ(entries.count(), 2);
    history->clear();
    // The list is already empty, so this second clear sends no signal and the total is 3, not 4.
    history->clear();
    EXPECT_EQ(entries.count(), 3);
}

TEST_F(AudioHistoryTest, OutOfWindowRecordsLeaveNoTrace) {
    auto history = make();
    history->record(b, "Video", "", ago(60));
    QSignalSpy entries(history.get(), &AudioHistory::entriesUpdated);
    // 25 hours is too old, and the next record lies 10 s in the future. Both must be refused
    // before the throttle remembers them, or the valid record at the end would be compared with a
    // time that was never stored.
    history->record(a, "Old", "", ago(25 * 3600));
    history->record(a, "Future", "", clock.now().addingSeconds(10));
    EXPECT_EQ(entries.count(), 0);
    ASSERT_EQ(history->entries().size(), 1u);
    EXPECT_FALSE(history->lastWrite().contains(a));
    // No throttle memory was left, so a record right after is written.
    history->record(a, "Music", "", ago(1));
    EXPECT_EQ(history->entries().size(), 2u);
}

TEST_F(AudioHistoryTest, TheHundredAndFirstSourcePushesOutTheOldest) {
    auto history = make();
    std::vector<Uuid> tokens;
    for (int i = 0; i < 101; ++i) {
        tokens.push_back(Uuid::random());
        // Sound times run from 1000 s ago for the first token to 900 s ago for the last, so token
        // 0 is the oldest and must give way. Its throttle memory has to go too, otherwise that map
        // would grow with each new source.
        history->record(tokens.back(), "App", "", ago(1000 - i));
    }
    EXPECT_EQ(history->entries().size(), 100u);
    EXPECT_EQ(history->entries().front().id, tokens.back());
    EXPECT_EQ(history->entries().back().id, tokens[1]);
    EXPECT_FALSE(history->lastWrite().contains(tokens[0]));
    EXPECT_EQ(history->lastWrite().size(), 100u);
    EXPECT_EQ(stored().entries.size(), 100u);
}

TEST_F(AudioHistoryTest, SavingOffRecordsNothing) {
    RecentAudioHistoryStore(defaults).setEnabled(false);
    auto history = make();
    EXPECT_FALSE(history->enabled());
    QSignalSpy entries(history.get(), &AudioHistory::entriesUpdated);
    const int writes = defaults.writeCount();
    // Force gets past the throttle but not past the saving switch.
    history->record(a, "Music", "", ago(1), true);
    EXPECT_TRUE(history->entries().empty());
    EXPECT_EQ(entries.count(), 0);
    EXPECT_EQ(defaults.writeCount(), writes);

    QSignalSpy enabled(history.get(), &AudioHistory::enabledUpdated);
    history->setEnabled(true);
    history->setEnabled(true);
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_FALSE(hasStoredList());  // switching on writes no list by itself
    history->record(a, "Music", "", ago(1));
    ASSERT_EQ(stored().entries.size(), 1u);
    EXPECT_EQ(stored().entries[0].id, a);
}

TEST_F(AudioHistoryTest, SwitchingOffForgetsEverythingAndStaysOff) {
    auto history = make();
    history->record(a, "Music", "", ago(10));
    QSignalSpy enabled(history.get(), &AudioHistory::enabledUpdated);
    QSignalSpy entries(history.get(), &AudioHistory::entriesUpdated);
    history->setEnabled(false);
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_EQ(entries.count(), 1);
    EXPECT_TRUE(history->entries().empty());
    EXPECT_TRUE(history->lastWrite().empty());
    EXPECT_FALSE(hasStoredList());

    // A second object on the same defaults shows that the switch itself was stored, not just
    // changed in memory.
    auto relaunched = make();
    EXPECT_FALSE(relaunched->enabled());
    EXPECT_TRUE(relaunched->entries().empty());
}

TEST_F(AudioHistoryTest, ClearingKeepsTheSwitch) {
    auto history = make();
    history->record(a, "Music", "", ago(10));
    history->clear();
    EXPECT_TRUE(history->entries().empty());
    EXPECT_TRUE(history->lastWrite().empty());
    EXPECT_FALSE(hasStoredList());
    EXPECT_TRUE(history->enabled());
    EXPECT_TRUE(RecentAudioHistoryStore(defaults).isEnabled());
    // The throttle memory went with the list.
    history->record(a, "Music", "", ago(9));
    EXPECT_EQ(history->entries().size(), 1u);
}

TEST_F(AudioHistoryTest, LaunchPrunesTheStoredList) {
    // 90,000 s is 25 hours, outside the window, so only the first entry may survive loading.
    storeEntries({RecentAudioEvent(a, "Music", "", ago(100)), RecentAudioEvent(b, "Old", "", ago(90'000))});
    auto history = make();
    ASSERT_EQ(history->entries().size(), 1u);
    EXPECT_EQ(history->entries()[0].id, a);
    EXPECT_EQ(stored().entries, history->entries());  // written back pruned
    // Loading does not fill the throttle memory, so the first record of a loaded source is not
    // held back by its stored time.
    EXPECT_TRUE(history->lastWrite().empty());
}

TEST_F(AudioHistoryTest, LaunchWithSavingOffRemovesTheStoredList) {
    storeEntries({RecentAudioEvent(a, "Music", "", ago(100))});
    RecentAudioHistoryStore(defaults).setEnabled(false);
    auto history = make();
    EXPECT_TRUE(history->entries().empty());
    EXPECT_FALSE(hasStoredList());
}

TEST_F(AudioHistoryTest, RefreshPrunesToNowAndSaves) {
    auto history = make();
    history->record(a, "Music", "", ago(10));
    QSignalSpy entries(history.get(), &AudioHistory::entriesUpdated);
    // The entry is now 24 hours and 10 s old, just past the window.
    clock.advance(24 * 3600);
    history->refresh();
    EXPECT_EQ(entries.count(), 1);
    EXPECT_TRUE(history->entries().empty());
    EXPECT_TRUE(history->lastWrite().empty());
    // Pruning saves an empty list and keeps the key, unlike clear, which removes it.
    EXPECT_TRUE(hasStoredList());
    EXPECT_TRUE(stored().entries.empty());
}

TEST_F(AudioHistoryTest, AModelThatDoesNotRecordLeavesTheStoreAlone) {
    storeEntries({RecentAudioEvent(a, "Music", "", ago(100))});
    const RecentAudioHistory before = stored();
    // The stored switch is on, so enabled() is true, but the object neither loads nor writes. Even
    // the forced record below must leave the stored list as it was.
    auto history = make(false);
    EXPECT_TRUE(history->enabled());
    EXPECT_TRUE(history->entries().empty());
    history->record(b, "Video", "", ago(1), true);
    history->refresh();
    EXPECT_TRUE(history->entries().empty());
    EXPECT_EQ(stored(), before);
}

}  // namespace
}  // namespace tonlark
