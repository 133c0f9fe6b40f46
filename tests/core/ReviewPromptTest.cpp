/*
 * Exercises the decision whether to ask the user for a review, in three layers. The policy is a
 * pure decision over a state, a version and a time. The tracker reads and writes that state in the
 * defaults store. The static entry points tie a tracker to one run of the program and must be
 * installed before they have any effect. Fixed dates and a manual clock let the tests stand
 * exactly on each limit.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/ReviewPrompt.h"
#include "platform/defaults/MemoryUserDefaults.h"

namespace tonlark {
namespace {

constexpr double day = 86'400;
const Date now = Date::fromSecondsSince1970(1'750'000'000);

Date ago(double seconds) { return now.addingSeconds(-seconds); }

// A state that passes every check of the default policy for version "2.0".
ReviewPromptState ready() {
    ReviewPromptState s;
    // Thirty days and five events are above the default minimums of 7 and 3. The fields for an
    // earlier request and error stay empty, which passes their checks.
    s.firstLaunchAt = ago(30 * day);
    s.positiveEventsSinceLastRequest = 5;
    return s;
}

// Counts every access, so a test can show that nothing was read or written.
class CountingDefaults final : public UserDefaults {
public:
    std::optional<Value> object(const std::string& key) const override {
        ++reads;
        return inner.object(key);
    }
    void setObject(const std::string& key, Value value) override {
        ++writes;
        inner.setObject(key, std::move(value));
    }
    void remove(const std::string& key) override {
        ++writes;
        inner.remove(key);
    }
    // Tests look at stored values through this member, so that their own checks do not add to the
    // counts.
    MemoryUserDefaults inner;
    // Mutable because object is const and still has to count.
    mutable int reads = 0;
    int writes = 0;
};

TEST(ReviewPromptPolicy, EveryStepMustPass) {
    const ReviewPromptPolicy policy;
    // The four numbers are days since the first launch, positive events, days between requests,
    // and seconds of quiet after an error.
    EXPECT_EQ(policy, (ReviewPromptPolicy{7, 3, 120, 600}));
    const std::optional<std::string> version = "2.0";
    EXPECT_TRUE(policy.shouldRequest(ready(), version, now));

    // Each row changes one field of a state that would otherwise pass, so a refusal can come only
    // from the check the row names.
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(ReviewPromptState&);
        bool request;
    };
    // The limits are inclusive: exactly 7 days, 3 events, 120 days or 600 seconds pass, and the
    // value just below fails. Dates in the future fail for launch, request and error alike.
    const Case cases[] = {
        {"no first launch", [](ReviewPromptState& s) { s.firstLaunchAt.reset(); }, false},
        {"6 days 23 hours", [](ReviewPromptState& s) { s.firstLaunchAt = ago(7 * day - 3600); }, false},
        {"exactly 7 days", [](ReviewPromptState& s) { s.firstLaunchAt = ago(7 * day); }, true},
        {"launch in the future", [](ReviewPromptState& s) { s.firstLaunchAt = now.addingSeconds(3600); },
         false},
        {"2 events", [](ReviewPromptState& s) { s.positiveEventsSinceLastRequest = 2; }, false},
        {"3 events", [](ReviewPromptState& s) { s.positiveEventsSinceLastRequest = 3; }, true},
        {"version asked before", [](ReviewPromptState& s) { s.lastRequestedVersion = "2.0"; }, false},
        {"other version asked", [](ReviewPromptState& s) { s.lastRequestedVersion = "1.9"; }, true},
        {"request 119 days ago", [](ReviewPromptState& s) { s.lastRequestAt = ago(119 * day); }, false},
        {"request 120 days ago", [](ReviewPromptState& s) { s.lastRequestAt = ago(120 * day); }, true},
        {"request in the future", [](ReviewPromptState& s) { s.lastRequestAt = now.addingSeconds(1); },
         false},
        {"error 599 s ago", [](ReviewPromptState& s) { s.lastErrorAt = ago(599); }, false},
        {"error 600 s ago", [](ReviewPromptState& s) { s.lastErrorAt = ago(600); }, true},
        {"error in the future", [](ReviewPromptState& s) { s.lastErrorAt = now.addingSeconds(1); }, false},
    };
    for (const Case& c : cases) {
        ReviewPromptState s = ready();
        c.change(s);
        EXPECT_EQ(policy.shouldRequest(s, version, now), c.request) << c.what;
    }

    // The version is compared without surrounding white space and line breaks.
    ReviewPromptState askedBare = ready();
    askedBare.lastRequestedVersion = "2.0";
    EXPECT_FALSE(policy.shouldRequest(askedBare, std::string(" 2.0\n"), now));
    // A version of nothing but white space counts as unknown, just like a missing one.
    EXPECT_FALSE(policy.shouldRequest(ready(), std::string("   "), now));
    EXPECT_FALSE(policy.shouldRequest(ready(), std::nullopt, now));

    // Negative minimums count as zero days.
    const ReviewPromptPolicy eager{-5, 0, -1, 0};
    ReviewPromptState fresh;
    // The launch and the request are both zero seconds old, which passes only if -5 and -1 days
    // are treated as zero.
    fresh.firstLaunchAt = now;
    fresh.lastRequestAt = now;
    EXPECT_TRUE(eager.shouldRequest(fresh, version, now));
    // A date in the future fails even when the period allows any age.
    const ReviewPromptPolicy forgiving{0, 0, 0, -3600};
    // The error's age is -1 second. A bare comparison with the period of -3600 would let it
    // through, so the future date needs a check of its own.
    fresh.lastErrorAt = now.addingSeconds(1);
    EXPECT_FALSE(forgiving.shouldRequest(fresh, version, now));
}

TEST(ReviewPromptTracker, StoredState) {
    MemoryUserDefaults defaults;
    ReviewPromptTracker tracker(defaults, ReviewPromptPolicy{});
    // An empty store must load as the default state, without an error.
    EXPECT_EQ(tracker.load(), ReviewPromptState{});

    tracker.recordLaunch(ago(10 * day));
    // A later launch must not move the first one, or the waiting period would begin again at every
    // start.
    tracker.recordLaunch(now);
    EXPECT_EQ(defaults.real("reviewPrompt.firstLaunchAt"), ago(10 * day).secondsSince1970);
    EXPECT_EQ(tracker.load().firstLaunchAt, ago(10 * day));

    tracker.recordPositiveEvent();
    tracker.recordPositiveEvent();
    // Two events are one short of the minimum; the launch ten days ago already satisfies the
    // waiting period.
    EXPECT_FALSE(tracker.shouldRequest("2.0", now));
    tracker.recordPositiveEvent();
    EXPECT_TRUE(tracker.shouldRequest("2.0", now));
    // Marking a request resets the event count, so the user has to earn the next one, and stores
    // the date and version.
    tracker.markRequested(" 2.0", now);
    const ReviewPromptState state = tracker.load();
    EXPECT_EQ(state.positiveEventsSinceLastRequest, 0);
    EXPECT_EQ(state.lastRequestAt, now);
    EXPECT_EQ(state.lastRequestedVersion, " 2.0");  // kept exactly as given

    tracker.recordError(now);
    EXPECT_EQ(tracker.load().lastErrorAt, now);

    // A negative stored count reads as zero, so it cannot demand extra events.
    defaults.setInteger("reviewPrompt.positiveEventsSinceLastRequest", -4);
    EXPECT_EQ(tracker.load().positiveEventsSinceLastRequest, 0);
    defaults.setInteger("reviewPrompt.positiveEventsSinceLastRequest",
                        std::numeric_limits<std::int64_t>::max());
    // At the largest 64-bit value the count stays put; adding one would overflow a signed integer.
    tracker.recordPositiveEvent();
    EXPECT_EQ(tracker.load().positiveEventsSinceLastRequest, std::numeric_limits<std::int64_t>::max());

    // A stored date that is not a number reads as 1970; a version that is not text as none.
    defaults.setString("reviewPrompt.lastErrorAt", "soon");
    defaults.setInteger("reviewPrompt.lastRequestedVersion", 2);
    EXPECT_EQ(tracker.load().lastErrorAt, Date::fromSecondsSince1970(0));
    EXPECT_EQ(tracker.load().lastRequestedVersion, std::nullopt);
}

TEST(TonlarkReviewPrompt, EnabledForTheRun) {
    // The first argument is the program's path and is skipped, even if it begins with two hyphens.
    EXPECT_TRUE(TonlarkReviewPrompt::enabledForRun({"/usr/bin/tonlark"}, false));
    EXPECT_TRUE(TonlarkReviewPrompt::enabledForRun({"--program-path-is-not-an-argument"}, false));
    // Only arguments that begin with two hyphens switch prompting off; a single hyphen, or two in
    // the middle of a word, do not.
    EXPECT_TRUE(TonlarkReviewPrompt::enabledForRun({"tonlark", "-v", "x--y"}, false));
    EXPECT_FALSE(TonlarkReviewPrompt::enabledForRun({"tonlark", "--", "x"}, false));
    EXPECT_FALSE(TonlarkReviewPrompt::enabledForRun({"tonlark", "x", "--reset"}, false));
    // The second parameter switches prompting off whatever the arguments are.
    EXPECT_FALSE(TonlarkReviewPrompt::enabledForRun({"tonlark"}, true));
    EXPECT_TRUE(TonlarkReviewPrompt::enabledForRun({}, false));
}

class TonlarkReviewPromptRun : public ::testing::Test {
protected:
    // The installation is static and outlives a test, while the store and clock belong to the
    // fixture. Uninstalling here, before those members are destroyed, keeps later calls from
    // reaching them.
    void TearDown() override { TonlarkReviewPrompt::uninstall(); }
    CountingDefaults defaults;
    ManualClock clock{now};
};

TEST_F(TonlarkReviewPromptRun, EntryPointsFollowThePolicy) {
    TonlarkReviewPrompt::install({"tonlark"}, defaults, clock, "2.0");
    ASSERT_TRUE(TonlarkReviewPrompt::isEnabled());
    TonlarkReviewPrompt::recordLaunch();
    for (int i = 0; i < 3; ++i) TonlarkReviewPrompt::recordPositiveEvent();
    EXPECT_FALSE(TonlarkReviewPrompt::shouldRequestReview());  // launched just now

    clock.setNow(now.addingSeconds(7 * day));
    // Asking does not count as requesting; only requestIfAppropriate records anything, so this can
    // be repeated freely.
    EXPECT_TRUE(TonlarkReviewPrompt::shouldRequestReview());
    TonlarkReviewPrompt::recordError();
    EXPECT_FALSE(TonlarkReviewPrompt::requestIfAppropriate());
    // The error was recorded at the seven-day mark, so 600 seconds later its quiet period has just
    // ended.
    clock.setNow(now.addingSeconds(7 * day + 600));
    EXPECT_TRUE(TonlarkReviewPrompt::shouldRequestReview());
    EXPECT_TRUE(TonlarkReviewPrompt::requestIfAppropriate());
    EXPECT_FALSE(TonlarkReviewPrompt::requestIfAppropriate());  // asked once per version
    EXPECT_EQ(defaults.inner.string("reviewPrompt.lastRequestedVersion"), "2.0");
    EXPECT_EQ(defaults.inner.integer("reviewPrompt.positiveEventsSinceLastRequest"), 0);
}

TEST_F(TonlarkReviewPromptRun, UnknownVersionNeverRequests) {
    TonlarkReviewPrompt::install({"tonlark"}, defaults, clock, std::nullopt);
    // A separate tracker on the same store dates the launch 30 days back. With five events as
    // well, the unknown version is the only thing left to refuse the request.
    ReviewPromptTracker(defaults, ReviewPromptPolicy{}).recordLaunch(ago(30 * day));
    for (int i = 0; i < 5; ++i) TonlarkReviewPrompt::recordPositiveEvent();
    EXPECT_FALSE(TonlarkReviewPrompt::shouldRequestReview());
    EXPECT_FALSE(TonlarkReviewPrompt::requestIfAppropriate());
    // A refused request must leave no date behind, since that would start the 120-day wait.
    EXPECT_FALSE(defaults.inner.hasObject("reviewPrompt.lastRequestAt"));
}

TEST_F(TonlarkReviewPromptRun, SwitchedOffRunTouchesNothing) {
    // An argument with two leading hyphens turns the run off, although store, clock and version
    // are all supplied.
    TonlarkReviewPrompt::install({"tonlark", "--no-review"}, defaults, clock, "2.0");
    EXPECT_FALSE(TonlarkReviewPrompt::isEnabled());
    TonlarkReviewPrompt::recordLaunch();
    TonlarkReviewPrompt::recordPositiveEvent();
    TonlarkReviewPrompt::recordError();
    EXPECT_FALSE(TonlarkReviewPrompt::shouldRequestReview());
    EXPECT_FALSE(TonlarkReviewPrompt::requestIfAppropriate());
    // Reads count as well as writes: a run that is switched off must not even look at the stored
    // state.
    EXPECT_EQ(defaults.reads, 0);
    EXPECT_EQ(defaults.writes, 0);

    TonlarkReviewPrompt::uninstall();
    // With nothing installed the entry points do nothing, so callers need no check of their own.
    TonlarkReviewPrompt::recordLaunch();
    EXPECT_EQ(defaults.writes, 0);
}

}  // namespace
}  // namespace tonlark
