// The simulation's fault injection and hooks.

#include "platform/audio/SimulatedWorld.h"

namespace tonlark {

using Impl = SimulatedAudioSystem::Impl;

// Kinds are checked against the world as it stands at the call, so a rule for a whole kind also
// catches objects created after the rule was set. Under anyObject even an id that names nothing
// matches, while the two device kinds need an entry in the device map, dead or alive.
bool Impl::matches(const AudioFaultTarget& target, AudioObjectID id) const {
    using K = AudioFaultTarget::Kind;
    switch (target.kind) {
        case K::anyObject:
            return true;
        case K::object:
            return target.object == id;
        case K::anyHardwareDevice: {
            const Device* d = device(id);
            return d != nullptr && !d->isAggregate;
        }
        case K::anyAggregateDevice: {
            const Device* d = device(id);
            return d != nullptr && d->isAggregate;
        }
        case K::anyTap:
            return taps.count(id) > 0;
        case K::anyProcess:
            return processes.count(id) > 0;
        case K::anyStream:
            return streams.count(id) > 0;
    }
    return false;
}

// Returns the status the call must fail with, or nothing when it may go ahead. Rules are tried in
// the order they were added and the first that applies wins. It takes no lock itself, yet it
// counts down and erases rules, so the caller must hold the mutex.
std::optional<AudioStatus> Impl::fault(AudioOperation op, AudioObjectID object, std::uint32_t selector,
                                       bool leavesObject) {
    // A server that does not answer fails the calls that wait for its answer.
    if (serverState == AudioServerState::notAnswering && !leavesObject &&
        (op == AudioOperation::setPropertyData || op == AudioOperation::createAggregateDevice ||
         op == AudioOperation::startDevice))
        return AudioStatusCode::unspecified;
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        // Rules with a byte count belong to shortening() and never fail a call here.
        if (it->operation != op || it->shortenTo || !matches(it->target, object)) continue;
        if (it->leavesObject != leavesObject) continue;
        if (it->selector && *it->selector != selector) continue;
        // A skipped rule uses up one count and the search goes on, so a later rule can still fail
        // this same call. With skip 2 and once, two matching calls pass, the third fails and the
        // rule is gone.
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        // Copied first, because the erase below invalidates the iterator.
        const AudioStatus status = it->status;
        if (it->once) faults.erase(it);
        return status;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> Impl::shortening(AudioObjectID object, std::uint32_t selector, AudioOperation op) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (!it->shortenTo || it->operation != op || !matches(it->target, object) ||
            (it->selector && *it->selector != selector))
            continue;
        const std::uint32_t bytes = *it->shortenTo;
        if (it->once) faults.erase(it);
        return bytes;
    }
    return std::nullopt;
}

// Hooks are copied under the lock and run after it is released, so a hook may itself call
// functions that take the mutex, such as failOperation(). A one-time hook is erased before it runs
// and cannot set itself off again. The caller must not hold the mutex.
void Impl::runHooks(AudioOperation op) {
    std::vector<std::function<void()>> run;
    {
        std::lock_guard lock(mutex);
        for (auto it = hooks.begin(); it != hooks.end();) {
            if (it->operation != op) {
                ++it;
                continue;
            }
            run.push_back(it->hook);
            it = it->once ? hooks.erase(it) : it + 1;
        }
    }
    for (auto& h : run) h();
}

// ---------------------------------------------------------------------- the front's calls

void SimulatedAudioSystem::failOperation(AudioOperation operation, AudioStatus status, FaultRepeat repeat,
                                         AudioFaultTarget target, unsigned skip) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back({operation, target, std::nullopt, status, std::nullopt, repeat == FaultRepeat::once, skip});
}

void SimulatedAudioSystem::failProperty(AudioFaultTarget target, std::uint32_t selector, AudioStatus status,
                                        FaultRepeat repeat, unsigned skip, AudioOperation operation) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back({operation, target, selector, status, std::nullopt, repeat == FaultRepeat::once, skip});
}

void SimulatedAudioSystem::failCreationLeavingObject(AudioOperation operation, AudioStatus status,
                                                     FaultRepeat repeat) {
    std::lock_guard lock(impl_->mutex);
    // The final true keeps this rule apart: only a fault() query made with leavesObject set can
    // find it.
    impl_->faults.push_back({operation, AudioFaultTarget::any(), std::nullopt, status, std::nullopt,
                             repeat == FaultRepeat::once, 0, true});
}

void SimulatedAudioSystem::shortenProperty(AudioFaultTarget target, std::uint32_t selector, std::uint32_t bytes,
                                           FaultRepeat repeat) {
    std::lock_guard lock(impl_->mutex);
    // The status of 0 is never returned, since fault() passes over rules that carry a byte count.
    impl_->faults.push_back(
        {AudioOperation::getPropertyData, target, selector, 0, bytes, repeat == FaultRepeat::once, 0});
}

void SimulatedAudioSystem::misreportPropertySize(AudioFaultTarget target, std::uint32_t selector,
                                                 std::uint32_t bytes, FaultRepeat repeat) {
    std::lock_guard lock(impl_->mutex);
    // Filed under the size query, so this rule does not shorten the read of the data itself.
    impl_->faults.push_back(
        {AudioOperation::getPropertyDataSize, target, selector, 0, bytes, repeat == FaultRepeat::once, 0});
}

void SimulatedAudioSystem::onOperation(AudioOperation operation, std::function<void()> hook, FaultRepeat repeat) {
    std::lock_guard lock(impl_->mutex);
    impl_->hooks.push_back({operation, std::move(hook), repeat == FaultRepeat::once});
}

// Leaves serverState as it is, so a server set to notAnswering goes on failing calls.
void SimulatedAudioSystem::clearFaults() {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
    impl_->hooks.clear();
}

}  // namespace tonlark
