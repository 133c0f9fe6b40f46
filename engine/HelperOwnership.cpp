/*
 * Answers at once, from remembered results, whether a helper process belongs to a host
 * application, while slower checks of the process table run on other threads. isOwned builds a key
 * from both pids and their start times, moves delivered results into the evidence, drops what is
 * too old, and starts a check when none is pending and the evidence is no longer fresh. A check
 * tries sandbox, then unit, then ancestry, and puts its verdict in the inbox, whose mutex guards
 * everything the threads share. The evidence and pending maps have no lock, so their callers must
 * stay on the main thread.
 */
#include "engine/HelperOwnership.h"

#include <mutex>
#include <unordered_set>
#include <utility>

#include "core/AppIdentity.h"
#include "engine/AudioHardware.h"
#include "engine/render/ProcessInfo.h"
#include "platform/proc/UtilityTasks.h"

namespace tonlark {

// Results of finished checks on their way to the main thread.
struct HelperOwnership::Inbox final {
    std::mutex mutex;
    std::vector<std::pair<Key, bool>> results;
    FinishedNotifier notifier;

    void deliver(Key key, bool allowed) {
        // The notifier is copied under the lock but called after it is released, because a
        // notifier that calls collectFinishedChecks takes this same mutex and would otherwise
        // deadlock. The result is queued first, so such a call already finds it.
        FinishedNotifier notify;
        {
            std::lock_guard lock(mutex);
            results.emplace_back(std::move(key), allowed);
            notify = notifier;
        }
        if (notify) notify();
    }
};

namespace {

// The threads of every owner's checks. Never destroyed, so that nobody waits for a check in
// flight: a check holds its inbox itself.
UtilityTasks& backgroundChecks() {
    static UtilityTasks* const tasks = new UtilityTasks;
    return *tasks;
}

bool check(const HelperOwnership::Key& key) {
    using Proof = HelperOwnership::Proof;
    const auto helper = HelperOwnership::Place::of(key.helper);
    const auto host = HelperOwnership::Place::of(key.host);
    bool proved = HelperOwnership::proves(Proof::sandbox, helper, host, key.owner) ||
                  HelperOwnership::proves(Proof::unit, helper, host, key.owner);
    // The ancestor walk reads several processes repeatedly, so it runs only when neither place
    // gives a proof. The host must match by pid and start time: a later process with the host's
    // old pid does not count.
    if (!proved) {
        for (const auto& run : HelperOwnership::ancestors(key.helper, key.helperBirth, helper.group))
            if (run == HelperOwnership::Run{key.host, key.hostBirth}) proved = true;
    }
    // Both must still be the runs the question was about.
    return proved && processStartTime(key.helper) == key.helperBirth && processStartTime(key.host) == key.hostBirth;
}

}  // namespace

// The control group is read first because both the unit and the sandbox are worked out with it. A
// fact that cannot be read leaves its field empty, and proves then finds nothing to go on.
HelperOwnership::Place HelperOwnership::Place::of(std::int32_t pid) {
    Place place;
    if (const auto text = processControlGroupText(pid)) place.group = ProcessGroup::controlGroup(*text);
    if (place.group) place.unit = ProcessGroup::appUnit(*place.group);
    place.sandbox = ProcessGroup::sandbox(processSandboxInfoText(pid), place.group);
    return place;
}

bool HelperOwnership::proves(Proof proof, const Place& helper, const Place& host, std::string_view owner) {
    // An empty owner would otherwise equal an empty applicationID and count as a match.
    if (owner.empty()) return false;
    switch (proof) {
        case Proof::sandbox:
            // An instance that cannot be told from another proves nothing.
            return helper.sandbox && helper.sandbox->applicationID == owner && !helper.sandbox->instance.empty() &&
                   helper.sandbox == host.sandbox;
        case Proof::unit:
            // A unit exists only where Place::of found a group, so for places built there this
            // comparison cannot succeed on two missing groups.
            return helper.unit && helper.unit->applicationID == owner && helper.group == host.group;
    }
    return false;
}

std::vector<HelperOwnership::Run> HelperOwnership::ancestors(std::int32_t pid, std::uint64_t start,
                                                             const std::optional<std::string>& group) {
    std::vector<Run> chain;
    // The table can change between reads, so parent links may appear to form a loop; remembering
    // the pids, the starting one included, ends the walk there.
    std::unordered_set<std::int32_t> visited{pid};
    Run current{pid, start};
    while (chain.size() < ancestorLimit && current.start != 0) {
        const std::int32_t parent = parentProcessID(current.pid);
        if (parent <= 1 || visited.contains(parent)) break;
        visited.insert(parent);
        // With a child started at 900, a parent started at 850 is accepted and one started at 950
        // ends the walk. A start time of 0 means it could not be read, which ends it too.
        const std::uint64_t parentStart = processStartTime(parent);
        // A parent is never younger than its child: a younger one took a pid that was free again.
        if (parentStart == 0 || parentStart > current.start) break;
        if (Place::of(parent).group != group) break;
        // The link holds only while the child is still that run and still that parent's.
        if (parentProcessID(current.pid) != parent || processStartTime(current.pid) != current.start) break;
        // The group and the link were read after parentStart, so the start time is read once more
        // to show that they describe the same run of the parent.
        if (processStartTime(parent) != parentStart) break;
        current = {parent, parentStart};
        chain.push_back(current);
    }
    return chain;
}

// Mixes in all five fields that equality compares. The mixing depends on order, so swapping helper
// and host normally gives another hash.
std::size_t HelperOwnership::KeyHash::operator()(const Key& key) const {
    std::size_t h = std::hash<std::string>{}(key.owner);
    const auto mix = [&h](std::uint64_t v) {
        h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    mix(static_cast<std::uint32_t>(key.helper));
    mix(static_cast<std::uint32_t>(key.host));
    mix(key.helperBirth);
    mix(key.hostBirth);
    return h;
}

HelperOwnership::HelperOwnership(const Clock& clock) : HelperOwnership(clock, Configuration{}) {}

HelperOwnership::HelperOwnership(const Clock& clock, Configuration configuration)
    : clock_(clock), inbox_(std::make_shared<Inbox>()), startBackground_(std::move(configuration.startBackground)) {
    if (!startBackground_) {
        startBackground_ = [](std::function<void()> task) { backgroundChecks().start(std::move(task)); };
    }
}

HelperOwnership::~HelperOwnership() = default;

HelperOwnership& HelperOwnership::shared() {
    static HelperOwnership* const instance = new HelperOwnership(SystemClock::shared());
    return *instance;
}

bool HelperOwnership::isOwned(std::int32_t helperPID, const RunningApplication& host) {
    if (!host.bundleIdentifier || host.bundleIdentifier->empty()) return false;
    if (AppIdentity::isOwnApp(*host.bundleIdentifier)) return false;
    if (helperPID == host.processIdentifier) return false;
    if (!AudioHardware::processPath(helperPID)) return false;

    // Start times are part of the key, so a reused pid makes a new key and cannot inherit the
    // answer given for the process that had the pid before.
    Key key{*host.bundleIdentifier, helperPID, host.processIdentifier, processStartTime(helperPID),
            processStartTime(host.processIdentifier)};
    if (key.helperBirth == 0 || key.hostBirth == 0) return false;

    const double now = clock_.uptime();
    // Storing comes before the lookup, so a result delivered since the last call counts in this
    // answer and its key is free for another check.
    store(now);
    pruneEvidence(now);
    const auto found = evidence_.find(key);
    // The evidence is copied because a starter may run the check inline and its notifier may
    // collect the result, which changes the map and could invalidate the iterator.
    const std::optional<Evidence> known =
        found == evidence_.end() ? std::nullopt : std::optional(found->second);

    // For a result of true stored at uptime 10.0, a call at 10.5 answers true without a check, one
    // at 12.0 answers true and starts a check, and one at 13.0 answers false until a newer result
    // is stored. A result of false also holds off the next check for freshAge.
    if (!pending_.contains(key) && !(known && now - known->checked < freshAge)) {
        // The key is marked before the task starts: if the check finished and was collected
        // inline, marking it afterwards would leave it pending for good.
        pending_.insert(key);
        try {
            startBackground_([inbox = inbox_, key]() mutable {
                const bool allowed = check(key);
                inbox->deliver(std::move(key), allowed);
            });
        } catch (const std::exception&) {
            // No thread for the check (the system is short of them): a later call tries again.
            pending_.erase(key);
        }
    }
    return known && known->allowed && now - known->checked < usableAge;
}

// Runs the check on the calling thread and leaves the evidence and the pending set as they are.
bool HelperOwnership::verify(const Key& key) const { return check(key); }

void HelperOwnership::pruneEvidence(double now) {
    // An entry exactly dropAge old is removed: one checked at 10.0 goes at 14.0.
    std::erase_if(evidence_, [now](const auto& entry) { return !(now - entry.second.checked < dropAge); });
}

void HelperOwnership::collectFinishedChecks() { store(clock_.uptime()); }

void HelperOwnership::store(double now) {
    std::vector<std::pair<Key, bool>> results;
    {
        std::lock_guard lock(inbox_->mutex);
        // Swapping keeps the lock short, so checking threads do not wait while the maps are
        // updated.
        results.swap(inbox_->results);
    }
    for (auto& [key, allowed] : results) {
        // The age counts from this moment, not from when the check ended, so a result that waited
        // in the inbox starts out fresh.
        evidence_[key] = Evidence{now, allowed};
        pending_.erase(key);
    }
}

void HelperOwnership::setFinishedNotifier(FinishedNotifier notifier) {
    // A check that has already copied the previous notifier may still call it after this returns.
    std::lock_guard lock(inbox_->mutex);
    inbox_->notifier = std::move(notifier);
}

}  // namespace tonlark
