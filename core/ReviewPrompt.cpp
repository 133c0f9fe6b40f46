/*
 * Decides when the user may be asked for a rating and keeps the values behind that decision in the
 * user defaults. Each static entry point looks up the one installed run, builds a tracker for the
 * call and, where a time is needed, passes it the run's clock. The tracker reads a fresh state
 * from the defaults and the policy judges it, so nothing is cached between calls. Until install
 * has run, the entry points have nothing to act on.
 */
#include "core/ReviewPrompt.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/text/Text.h"

namespace tonlark {

namespace {

constexpr double secondsPerDay = 86'400;

// A past date at least `seconds` before now; a date in the future fails.
bool atLeastAgo(Date then, Date now, double seconds) {
    return then <= now && now.secondsSince(then) >= seconds;
}

std::optional<Date> storedDate(const UserDefaults& defaults, const char* key) {
    if (!defaults.hasObject(key)) return std::nullopt;
    // A key that is present but yields no number reads as 1970, a date long past, and not as a
    // missing date.
    return Date::fromSecondsSince1970(defaults.real(key).value_or(0));
}

// The reference members cannot be reseated, so a new installation is built as a new object and not
// assigned over the old one.
struct Installation {
    UserDefaults& defaults;
    const Clock& clock;
    std::optional<std::string> version;
    bool enabled;
};

// Returns the pointer by reference so that install and uninstall can replace what it holds; the
// static is created on first use.
std::unique_ptr<Installation>& installation() {
    static std::unique_ptr<Installation> current;
    return current;
}

// The tracker of the installed run, or nothing while the bookkeeping is off.
std::optional<ReviewPromptTracker> activeTracker() {
    const auto& current = installation();
    if (!current || !current->enabled) return std::nullopt;
    return ReviewPromptTracker(current->defaults, ReviewPromptPolicy{});
}

}  // namespace

bool ReviewPromptPolicy::shouldRequest(const ReviewPromptState& state,
                                       const std::optional<std::string>& version, Date now) const {
    if (!version) return false;
    // A version made only of blanks counts as unknown.
    const std::string trimmed = text::trimmed(*version);
    if (trimmed.empty()) return false;
    // With the default 7 days the wait is 604,800 seconds, and exactly that much is enough. No
    // recorded first launch means no request, and a negative setting counts as zero days.
    if (!state.firstLaunchAt ||
        !atLeastAgo(
            *state.firstLaunchAt, now,
            static_cast<double>(std::max<std::int64_t>(minimumDaysSinceFirstLaunch, 0)) * secondsPerDay)) {
        return false;
    }
    if (state.positiveEventsSinceLastRequest < minimumPositiveEvents) return false;
    if (state.lastRequestedVersion && *state.lastRequestedVersion == trimmed) return false;
    // A missing last request passes, so the cooldown only matters from the second request on; 120
    // days are 10,368,000 seconds.
    if (state.lastRequestAt &&
        !atLeastAgo(*state.lastRequestAt, now,
                    static_cast<double>(std::max<std::int64_t>(cooldownDays, 0)) * secondsPerDay)) {
        return false;
    }
    if (state.lastErrorAt && !atLeastAgo(*state.lastErrorAt, now, quietPeriodAfterError)) return false;
    return true;
}

ReviewPromptState ReviewPromptTracker::load() const {
    ReviewPromptState state;
    state.firstLaunchAt = storedDate(defaults_, firstLaunchKey);
    // A missing or negative stored count is read as zero.
    state.positiveEventsSinceLastRequest =
        std::max<std::int64_t>(defaults_.integer(positiveEventsKey).value_or(0), 0);
    state.lastRequestAt = storedDate(defaults_, lastRequestKey);
    state.lastRequestedVersion = defaults_.string(lastRequestedVersionKey);
    state.lastErrorAt = storedDate(defaults_, lastErrorKey);
    return state;
}

void ReviewPromptTracker::recordLaunch(Date now) {
    // The presence of the key decides, not its value, so later launches cannot restart the waiting
    // period.
    if (defaults_.hasObject(firstLaunchKey)) return;
    defaults_.setDouble(firstLaunchKey, now.secondsSince1970);
}

void ReviewPromptTracker::recordPositiveEvent() {
    const std::int64_t count = load().positiveEventsSinceLastRequest;
    // The count stays at the largest value, because adding one there would overflow a signed
    // integer, which is undefined.
    const std::int64_t next = count == std::numeric_limits<std::int64_t>::max() ? count : count + 1;
    defaults_.setInteger(positiveEventsKey, next);
}

void ReviewPromptTracker::recordError(Date now) { defaults_.setDouble(lastErrorKey, now.secondsSince1970); }

bool ReviewPromptTracker::shouldRequest(const std::optional<std::string>& version, Date now) const {
    return policy_.shouldRequest(load(), version, now);
}

void ReviewPromptTracker::markRequested(const std::string& version, Date now) {
    defaults_.setDouble(lastRequestKey, now.secondsSince1970);
    defaults_.setString(lastRequestedVersionKey, version);
    // With the count back at zero, a new version alone is not enough: under the default policy
    // three more positive events are needed as well.
    defaults_.setInteger(positiveEventsKey, 0);
}

bool TonlarkReviewPrompt::enabledForRun(const std::vector<std::string>& arguments,
                                        bool testConfigurationInEnvironment) {
    if (testConfigurationInEnvironment) return false;
    // The start is limited to the list's size, so an empty list gives an empty range instead of a
    // start past the end. A program path followed by "--x" turns the run off; one followed by "x"
    // does not.
    return std::none_of(arguments.begin() + std::min<std::size_t>(arguments.size(), 1), arguments.end(),
                        [](const std::string& a) { return a.starts_with("--"); });
}

void TonlarkReviewPrompt::install(const std::vector<std::string>& arguments, UserDefaults& defaults,
                                  const Clock& clock, std::optional<std::string> appVersion) {
    // Only the presence of the variable counts, so an empty value also turns the bookkeeping off.
    const bool enabled = enabledForRun(arguments, std::getenv("XCTestConfigurationFilePath") != nullptr);
    installation() =
        std::make_unique<Installation>(Installation{defaults, clock, std::move(appVersion), enabled});
}

void TonlarkReviewPrompt::uninstall() { installation().reset(); }

bool TonlarkReviewPrompt::isEnabled() { return installation() && installation()->enabled; }

std::optional<std::string> TonlarkReviewPrompt::appVersion() {
    return installation() ? installation()->version : std::nullopt;
}

void TonlarkReviewPrompt::recordLaunch() {
    // A tracker exists only when a run is installed, so the installation can be dereferenced here
    // without another test.
    if (auto tracker = activeTracker()) tracker->recordLaunch(installation()->clock.now());
}

void TonlarkReviewPrompt::recordPositiveEvent() {
    if (auto tracker = activeTracker()) tracker->recordPositiveEvent();
}

void TonlarkReviewPrompt::recordError() {
    if (auto tracker = activeTracker()) tracker->recordError(installation()->clock.now());
}

bool TonlarkReviewPrompt::shouldRequestReview() {
    auto tracker = activeTracker();
    return tracker && tracker->shouldRequest(appVersion(), installation()->clock.now());
}

bool TonlarkReviewPrompt::requestIfAppropriate() {
    auto tracker = activeTracker();
    if (!tracker) return false;
    const auto version = appVersion();
    const Date now = installation()->clock.now();
    // The version is tested first because it is dereferenced below.
    if (!version || !tracker->shouldRequest(version, now)) return false;
    // Recorded before answering true, so a second call straight afterwards finds a count of zero
    // and answers false.
    tracker->markRequested(*version, now);
    return true;
}

}  // namespace tonlark
