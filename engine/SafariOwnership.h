#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/LaunchCoalition.h"
#include "platform/clock/Clock.h"
#include "platform/proc/ProcessRunner.h"
#include "platform/workspace/Workspace.h"

namespace tonlark {

// Proves that a WebKit GPU helper belongs to the browser it claims: both processes must run in
// the same launchd coalitions, owned by the browser's bundle identifier, as "launchctl print
// pid/<pid>" reports. Running launchctl takes a child process and up to a second, so discovery
// is answered at once from a small cache of recent results (the evidence) while checks refresh
// it on background threads at utility priority.
//
// Evidence ages on the clock's uptime: fresh below 1 s (no new check), usable below 3 s (an
// answer of true), dropped from 4 s. At most one check per key runs at a time.
//
// isOwned, the evidence and the pending set belong to the main thread. A finished check leaves
// its result in an inbox; the main thread stores it as evidence, stamped with the uptime of that
// moment, at its next isOwned or collectFinishedChecks call (the finished notifier lets the owner
// schedule that call at once).
class WebKitOwnership final {
public:
    struct Key final {
        std::string owner;              // the host application's bundle identifier
        std::int32_t helper = 0;        // the helper's pid
        std::int32_t host = 0;          // the host's pid
        std::uint64_t helperBirth = 0;  // start times, microseconds since 1970
        std::uint64_t hostBirth = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash final {
        std::size_t operator()(const Key& key) const;
    };
    struct Evidence final {
        double checked = 0;  // uptime seconds when the check's result was stored
        bool allowed = false;
        friend bool operator==(const Evidence&, const Evidence&) = default;
    };

    // Runs a check somewhere off the main thread.
    using BackgroundStarter = std::function<void(std::function<void()>)>;
    // Called on the checking thread when a check has finished.
    using FinishedNotifier = std::function<void()>;

    struct Configuration final {
        // The program that reports a process's coalitions; a missing one proves nothing.
        std::string launchctlPath = defaultLaunchctlPath();
        // Must outlive the checks it runs.
        ProcessRunner* runner = &SpawnProcessRunner::shared();
        // Empty: a thread of utility priority per check. A starter that cannot start the check
        // throws; the key is then checked again on a later call.
        BackgroundStarter startBackground;
    };

    static constexpr double freshAge = 1.0;
    static constexpr double usableAge = 3.0;
    static constexpr double dropAge = 4.0;
    static constexpr std::chrono::milliseconds launchctlTimeout{1000};

    explicit WebKitOwnership(const Clock& clock);
    WebKitOwnership(const Clock& clock, Configuration configuration);
    // Never waits for a check in flight: a check keeps what it needs and its late result is
    // dropped.
    ~WebKitOwnership();
    WebKitOwnership(const WebKitOwnership&) = delete;
    WebKitOwnership& operator=(const WebKitOwnership&) = delete;

    // The program's one instance, shared by every owner: the system clock, the machine's runner
    // and launchctl from defaultLaunchctlPath(). Never destroyed.
    static WebKitOwnership& shared();
    // "/bin/launchctl", or the path in the environment variable TONLARK_LAUNCHCTL when it is set.
    static std::string defaultLaunchctlPath();

    // Is the helper process proved to belong to the host application? Main thread; answers at
    // once from the evidence and may start one background check. A pair seen for the first time
    // answers false.
    bool isOwned(std::int32_t helperPID, const RunningApplication& host,
                 std::optional<std::string_view> helperBundleID);

    // The check itself: both processes' coalitions, equal, and both still the same runs. Blocking
    // (runs launchctl twice); never on the main thread.
    bool verify(const Key& key) const;
    // The coalitions of a process, read from launchctl's report. Blocking; never on the main thread.
    std::optional<LaunchCoalition> readCoalition(std::int32_t pid, std::string_view owner) const;

    // Keeps the evidence younger than dropAge.
    void pruneEvidence(double now);
    // Stores the results of finished checks as evidence. Main thread.
    void collectFinishedChecks();
    void setFinishedNotifier(FinishedNotifier notifier);

    const std::unordered_map<Key, Evidence, KeyHash>& evidence() const { return evidence_; }
    const std::unordered_set<Key, KeyHash>& pending() const { return pending_; }

private:
    struct Checker;
    struct Inbox;
    void store(double now);

    const Clock& clock_;
    std::shared_ptr<const Checker> checker_;
    std::shared_ptr<Inbox> inbox_;
    BackgroundStarter startBackground_;
    std::unordered_map<Key, Evidence, KeyHash> evidence_;
    std::unordered_set<Key, KeyHash> pending_;
};

}  // namespace tonlark
