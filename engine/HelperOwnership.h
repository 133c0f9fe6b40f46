#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/ProcessGroup.h"
#include "platform/clock/Clock.h"
#include "platform/workspace/Workspace.h"

namespace tonlark {

// Proves that a helper process (one with no application identity of its own: a browser's audio
// service, content or web process) belongs to the application it is claimed for. The proof, in
// order of trust: both run in the same Flatpak instance of that application; both run in the
// unit the desktop launched that application in ("app-…-<id>-….scope" in their control group);
// the application is an ancestor of the helper, every link of the chain the same run (a parent
// born after its child is a reused pid) and in the helper's control group.
//
// Discovery asks about every helper every second, so it is answered at once from a small cache
// of recent results (the evidence) while checks, which read the process table again, refresh it
// on background threads at utility priority. Evidence ages on the clock's uptime: fresh below
// 1 s (no new check), usable below 3 s (an answer of true), dropped from 4 s. At most one check
// per key runs at a time.
//
// isOwned, the evidence and the pending set belong to the main thread. A finished check leaves
// its result in an inbox; the main thread stores it as evidence, stamped with the uptime of that
// moment, at its next isOwned or collectFinishedChecks call (the finished notifier lets the owner
// schedule that call at once). The process facts come from the installed process table.
class HelperOwnership final {
public:
    struct Key final {
        std::string owner;              // the host application's identifier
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

    // Where a process runs, as the process table tells it.
    struct Place final {
        std::optional<std::string> group;                // its control group
        std::optional<ProcessGroup::AppUnit> unit;       // the application unit on that group
        std::optional<ProcessGroup::Sandbox> sandbox;    // its Flatpak instance
        friend bool operator==(const Place&, const Place&) = default;
        static Place of(std::int32_t pid);
    };
    // The ways two places show one application, in order of trust.
    enum class Proof { sandbox, unit };
    // A process run.
    struct Run final {
        std::int32_t pid = 0;
        std::uint64_t start = 0;
        friend bool operator==(const Run&, const Run&) = default;
    };

    // Runs a check somewhere off the main thread.
    using BackgroundStarter = std::function<void(std::function<void()>)>;
    // Called on the checking thread when a check has finished.
    using FinishedNotifier = std::function<void()>;

    struct Configuration final {
        // Empty: a thread of utility priority per check. A starter that cannot start the check
        // throws; the key is then checked again on a later call.
        BackgroundStarter startBackground;
    };

    static constexpr double freshAge = 1.0;
    static constexpr double usableAge = 3.0;
    static constexpr double dropAge = 4.0;
    static constexpr std::size_t ancestorLimit = 12;

    explicit HelperOwnership(const Clock& clock);
    HelperOwnership(const Clock& clock, Configuration configuration);
    // Never waits for a check in flight: a check keeps what it needs and its late result is
    // dropped.
    ~HelperOwnership();
    HelperOwnership(const HelperOwnership&) = delete;
    HelperOwnership& operator=(const HelperOwnership&) = delete;

    // The program's one instance, shared by every owner, on the system clock. Never destroyed.
    static HelperOwnership& shared();

    // Does the place of the helper show that it runs as the owner, by that proof?
    static bool proves(Proof proof, const Place& helper, const Place& host, std::string_view owner);
    // The process run's ancestors, nearest first, at most ancestorLimit of them: the walk ends
    // below pid 2, at a link that is not the run it was (a parent younger than its child, a
    // parent or child that changed while it was read) and at a process outside `group`.
    static std::vector<Run> ancestors(std::int32_t pid, std::uint64_t start,
                                      const std::optional<std::string>& group);

    // Is the helper process proved to belong to the host application? Main thread; answers at
    // once from the evidence and may start one background check. A pair seen for the first time
    // answers false.
    bool isOwned(std::int32_t helperPID, const RunningApplication& host);

    // The check itself: a proof that the helper runs as the owner, and both still the same runs.
    // Reads the process table; never on the main thread.
    bool verify(const Key& key) const;

    // Keeps the evidence younger than dropAge.
    void pruneEvidence(double now);
    // Stores the results of finished checks as evidence. Main thread.
    void collectFinishedChecks();
    void setFinishedNotifier(FinishedNotifier notifier);

    const std::unordered_map<Key, Evidence, KeyHash>& evidence() const { return evidence_; }
    const std::unordered_set<Key, KeyHash>& pending() const { return pending_; }

private:
    struct Inbox;
    void store(double now);

    const Clock& clock_;
    std::shared_ptr<Inbox> inbox_;
    BackgroundStarter startBackground_;
    std::unordered_map<Key, Evidence, KeyHash> evidence_;
    std::unordered_set<Key, KeyHash> pending_;
};

}  // namespace tonlark
