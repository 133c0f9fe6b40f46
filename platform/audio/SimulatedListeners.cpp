// The simulation's property listeners and their delivery on the main thread.

#include <algorithm>

#include "platform/audio/SimulatedWorld.h"

namespace tonlark {

using Impl = SimulatedAudioSystem::Impl;
namespace Code = AudioStatusCode;

// Only queues; no block is called until flush(). Selector, scope and element must all be equal,
// with no wildcards, and a block registered twice is queued twice.
void Impl::notify(AudioObjectID object, AudioPropertyAddress address) {
    for (const auto& l : listeners) {
        if (l.object != object || l.address.selector != address.selector) continue;
        if (l.address.scope != address.scope || l.address.element != address.element) continue;
        pending.push_back({l.block, object, address});
    }
}

AudioStatus Impl::addListener(AudioObjectID object, const AudioPropertyAddress& address,
                              const AudioPropertyListenerBlock& block) {
    if (!block || !*block) return Code::illegalOperation;
    if (vanished(object)) return Code::badObject;
    listeners.push_back({object, address, block});
    return Code::ok;
}

// Drops one registration per call, so a block added twice must be removed twice.
AudioStatus Impl::removeListener(AudioObjectID object, const AudioPropertyAddress& address,
                                 const AudioPropertyListenerBlock& block) {
    auto it = std::find_if(listeners.begin(), listeners.end(), [&](const Listener& l) {
        return l.object == object && l.address == address && l.block == block;
    });
    // An object that has gone took its listeners with it; the call fails as its reads do.
    if (vanished(object)) {
        if (it != listeners.end()) listeners.erase(it);
        return Code::badObject;
    }
    if (it == listeners.end()) return Code::illegalOperation;
    listeners.erase(it);
    return Code::ok;
}

// Takes the whole queue under the lock and posts it after release, because a dispatcher may run
// the work at once and a listener may call back in. The caller must not hold the mutex.
void Impl::flush() {
    std::vector<Notification> out;
    {
        std::lock_guard lock(mutex);
        out.swap(pending);
    }
    for (auto& n : out) {
        // Each notification carries its own copy of the block handle, so removing the listener
        // meanwhile does not cancel it.
        post([n = std::move(n)] { (*n.block)(n.object, {n.address}); });
    }
}

void Impl::post(std::function<void()> work) {
    std::unique_lock lock(queueMutex);
    if (dispatcher) {
        // Copied so that queueMutex can be released before the call; a dispatcher that runs the
        // work inline may then post again.
        AudioMainDispatcher d = dispatcher;
        lock.unlock();
        d(std::move(work));
    } else {
        mainQueue.push_back(std::move(work));
    }
}

}  // namespace tonlark
