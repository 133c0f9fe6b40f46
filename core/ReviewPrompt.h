#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/clock/Date.h"
#include "platform/defaults/UserDefaults.h"

namespace tonlark {

// What is remembered between launches about asking the user for a rating.
struct ReviewPromptState final {
    std::optional<Date> firstLaunchAt;
    std::int64_t positiveEventsSinceLastRequest = 0;
    std::optional<Date> lastRequestAt;
    std::optional<std::string> lastRequestedVersion;
    std::optional<Date> lastErrorAt;

    friend bool operator==(const ReviewPromptState&, const ReviewPromptState&) = default;
};

// When a rating may be asked for. The members' initial values are those the program uses.
struct ReviewPromptPolicy final {
    std::int64_t minimumDaysSinceFirstLaunch = 7;
    std::int64_t minimumPositiveEvents = 3;
    std::int64_t cooldownDays = 120;
    double quietPeriodAfterError = 600;  // seconds

    // True only when the version is known, the program has been in use long enough, enough
    // good moments have passed, the version was never asked about, the last request is long
    // past and no error was shown lately. A date later than now fails its check.
    bool shouldRequest(const ReviewPromptState& state, const std::optional<std::string>& version,
                       Date now) const;

    friend bool operator==(const ReviewPromptPolicy&, const ReviewPromptPolicy&) = default;
};

// The review-prompt bookkeeping on a user-defaults database: plain values under the keys
// "reviewPrompt.*", dates as floating-point seconds since 1970.
class ReviewPromptTracker final {
public:
    static constexpr const char* firstLaunchKey = "reviewPrompt.firstLaunchAt";
    static constexpr const char* positiveEventsKey = "reviewPrompt.positiveEventsSinceLastRequest";
    static constexpr const char* lastRequestKey = "reviewPrompt.lastRequestAt";
    static constexpr const char* lastRequestedVersionKey = "reviewPrompt.lastRequestedVersion";
    static constexpr const char* lastErrorKey = "reviewPrompt.lastErrorAt";

    ReviewPromptTracker(UserDefaults& defaults, ReviewPromptPolicy policy)
        : defaults_(defaults), policy_(policy) {}

    ReviewPromptState load() const;
    // Records the first launch once for the lifetime of the preferences.
    void recordLaunch(Date now);
    void recordPositiveEvent();
    void recordError(Date now);
    bool shouldRequest(const std::optional<std::string>& version, Date now) const;
    // Stamps the request time and the version, and starts counting good moments again.
    void markRequested(const std::string& version, Date now);

    const ReviewPromptPolicy& policy() const { return policy_; }

private:
    UserDefaults& defaults_;
    ReviewPromptPolicy policy_;
};

// The entry points the program calls. They act on the database, clock and version given to
// `install`, under the policy (7, 3, 120, 600), and do nothing (or answer false) while the
// bookkeeping is off for this run or nothing is installed.
struct TonlarkReviewPrompt final {
    TonlarkReviewPrompt() = delete;

    // The rule for one run: off when any launch argument after the first (the program path)
    // begins with "--", or when the environment holds "XCTestConfigurationFilePath".
    static bool enabledForRun(const std::vector<std::string>& arguments, bool testConfigurationInEnvironment);

    // Called once at start-up with the launch arguments, the standard database, the clock and
    // the program's version; decides isEnabled for the rest of the run from the arguments and
    // the process environment. The database and clock must outlive every later call.
    static void install(const std::vector<std::string>& arguments, UserDefaults& defaults, const Clock& clock,
                        std::optional<std::string> appVersion);
    // Forgets what install set (the entry points then do nothing).
    static void uninstall();

    static bool isEnabled();
    static std::optional<std::string> appVersion();

    static void recordLaunch();
    static void recordPositiveEvent();
    static void recordError();
    // The policy's verdict for the current version; changes nothing.
    static bool shouldRequestReview();
    // When the version is known and the policy allows, records the request and answers true.
    static bool requestIfAppropriate();
};

}  // namespace tonlark
