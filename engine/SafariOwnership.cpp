/*
 * Answers from memory whether a WebKit GPU helper belongs to a browser, and refreshes that answer
 * on background threads. An isOwned call that passes its first tests moves finished results from
 * the inbox into the evidence map, drops old entries, reads the map and, if nothing recent is
 * there, hands one check to the starter. The check questions launchctl about both processes
 * through the Checker and leaves its verdict in the Inbox, whose mutex guards the results and the
 * notifier. Checks hold shared pointers to both, so they can outlive the WebKitOwnership that
 * began them.
 */
#include "engine/SafariOwnership.h"

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "core/AppIdentity.h"
#include "engine/AudioHardware.h"
#include "engine/render/ProcessInfo.h"
#include "platform/proc/UtilityTasks.h"

namespace tonlark {

// What a check needs, shared with the threads that run checks.
struct WebKitOwnership::Checker final {
    std::string launchctlPath;
    ProcessRunner* runner;

    std::optional<LaunchCoalition> readCoalition(std::int32_t pid, std::string_view owner) const {
        if (runner == nullptr || launchctlPath.empty()) return std::nullopt;
        // The 1000 ms limit is given to each run, and verify makes two, so a refresh begun at age
        // 1 s has about 2 s to finish before the old answer stops being usable at 3 s.
        const ProcessRunResult result = runner->run({launchctlPath,
                                                     {"print", "pid/" + std::to_string(pid)},
                                                     LaunchCoalition::outputLimit,
                                                     launchctlTimeout});
        if (!result.succeeded()) return std::nullopt;
        return LaunchCoalition::fromOutput(result.output, pid, owner);
    }

    bool verify(const Key& key) const {
        const auto helper = readCoalition(key.helper, key.owner);
        if (!helper) return false;
        const auto host = readCoalition(key.host, key.owner);
        if (!host) return false;
        if (*helper != *host) return false;
        // Start times are compared last: if a pid was reused while launchctl ran, its birth no
        // longer matches the key and the reports count for nothing.
        return processStartTime(key.helper) == key.helperBirth && processStartTime(key.host) == key.hostBirth;
    }
};

// Results of finished checks on their way to the main thread.
struct WebKitOwnership::Inbox final {
    std::mutex mutex;
    std::vector<std::pair<Key, bool>> results;
    FinishedNotifier notifier;

    void deliver(Key key, bool allowed) {
        FinishedNotifier notify;
        {
            std::lock_guard lock(mutex);
            results.emplace_back(std::move(key), allowed);
            // Copied under the lock but called after its release, so a notifier that leads back to
            // collectFinishedChecks does not deadlock on this mutex.
            notify = notifier;
        }
        if (notify) notify();
    }
};

namespace {

// The threads of every owner's checks. Never destroyed, so that nobody waits for a check in
// flight: a check holds its checker and inbox itself.
UtilityTasks& backgroundChecks() {
    static UtilityTasks* const tasks = new UtilityTasks;
    return *tasks;
}

}  // namespace

std::size_t WebKitOwnership::KeyHash::operator()(const Key& key) const {
    std::size_t h = std::hash<std::string>{}(key.owner);
    // The shifted h makes the order of the fields count, so swapping the helper's and the host's
    // pid normally gives another hash.
    const auto mix = [&h](std::uint64_t v) {
        h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    mix(static_cast<std::uint32_t>(key.helper));
    mix(static_cast<std::uint32_t>(key.host));
    mix(key.helperBirth);
    mix(key.hostBirth);
    return h;
}

WebKitOwnership::WebKitOwnership(const Clock& clock) : WebKitOwnership(clock, Configuration{}) {}

WebKitOwnership::WebKitOwnership(const Clock& clock, Configuration configuration)
    : clock_(clock),
      checker_(std::make_shared<const Checker>(
          Checker{std::move(configuration.launchctlPath), configuration.runner})),
      inbox_(std::make_shared<Inbox>()),
      startBackground_(std::move(configuration.startBackground)) {
    if (!startBackground_) {
        startBackground_ = [](std::function<void()> check) { backgroundChecks().start(std::move(check)); };
    }
}

WebKitOwnership::~WebKitOwnership() = default;

WebKitOwnership& WebKitOwnership::shared() {
    static WebKitOwnership* const instance = new WebKitOwnership(SystemClock::shared());
    return *instance;
}

std::string WebKitOwnership::defaultLaunchctlPath() {
    const char* configured = std::getenv("TONLARK_LAUNCHCTL");
    // An empty value counts as unset.
    if (configured != nullptr && *configured != '\0') return configured;
    return "/bin/launchctl";
}

bool WebKitOwnership::isOwned(std::int32_t helperPID, const RunningApplication& host,
                              std::optional<std::string_view> helperBundleID) {
    // A missing fact or an ineligible pair answers false before the evidence is touched; results
    // waiting in the inbox then stay there for a later call.
    if (!host.bundleIdentifier) return false;
    if (!host.executablePath) return false;
    const std::string& hostPath = *host.executablePath;
    const auto helperPath = AudioHardware::processPath(helperPID);
    if (!helperPath) return false;
    if (!AppIdentity::isWebKitGPUHelper(helperBundleID, *helperPath)) return false;
    if (!AppIdentity::isEligibleWebKitHost(*helperPath, hostPath, *host.bundleIdentifier)) return false;

    // With both start times in the key, a reused pid makes a new key and cannot inherit the old
    // process's evidence.
    Key key{*host.bundleIdentifier, helperPID, host.processIdentifier, processStartTime(helperPID),
            processStartTime(host.processIdentifier)};
    if (key.helperBirth == 0 || key.hostBirth == 0) return false;
    // A browser-automation build starts its own helpers: one older than the browser is not its.
    if (key.owner == AppIdentity::playwrightBundleIdentifier && key.helperBirth < key.hostBirth) return false;

    // One clock reading serves the whole call, so a result stored here has age 0 when it is judged
    // below.
    const double now = clock_.uptime();
    store(now);
    pruneEvidence(now);
    const auto found = evidence_.find(key);
    const std::optional<Evidence> known =
        found == evidence_.end() ? std::nullopt : std::optional(found->second);

    // A refusal is kept like a grant: at age 0.5 s it answers false and starts nothing. A grant
    // aged 2 s still answers true while its refresh runs; at 3.5 s it answers false.
    if (!pending_.contains(key) && !(known && now - known->checked < freshAge)) {
        // Blocks further checks of this key until store or the catch below removes it.
        pending_.insert(key);
        try {
            startBackground_([checker = checker_, inbox = inbox_, key]() mutable {
                const bool allowed = checker->verify(key);
                inbox->deliver(std::move(key), allowed);
            });
        } catch (const std::exception&) {
            // No thread for the check (the system is short of them): a later call tries again.
            pending_.erase(key);
        }
    }
    return known && known->allowed && now - known->checked < usableAge;
}

bool WebKitOwnership::verify(const Key& key) const { return checker_->verify(key); }

std::optional<LaunchCoalition> WebKitOwnership::readCoalition(std::int32_t pid,
                                                              std::string_view owner) const {
    return checker_->readCoalition(pid, owner);
}

void WebKitOwnership::pruneEvidence(double now) {
    // An entry aged 3.9 s stays and one of exactly 4.0 s goes.
    std::erase_if(evidence_, [now](const auto& entry) { return !(now - entry.second.checked < dropAge); });
}

void WebKitOwnership::collectFinishedChecks() { store(clock_.uptime()); }

void WebKitOwnership::store(double now) {
    std::vector<std::pair<Key, bool>> results;
    {
        std::lock_guard lock(inbox_->mutex);
        // The swap keeps the lock short: checking threads never wait for the map updates below.
        results.swap(inbox_->results);
    }
    for (auto& [key, allowed] : results) {
        evidence_[key] = Evidence{now, allowed};
        pending_.erase(key);
    }
}

void WebKitOwnership::setFinishedNotifier(FinishedNotifier notifier) {
    std::lock_guard lock(inbox_->mutex);
    // A check that has already copied the old notifier may still call it after this returns, so
    // what the old one refers to must live on past the change.
    inbox_->notifier = std::move(notifier);
}

}  // namespace tonlark
