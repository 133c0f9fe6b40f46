/*
 * Simulates a desktop's hot-key service with plain containers. Registrations are kept by handle
 * and chords held by another application in a list of their own, and a new registration is checked
 * against both. A press looks up the chord's id and passes it to deliver, which runs the handlers
 * from newest to oldest until one answers true. Registrations and handlers draw their handles from
 * one counter, so the two never share a number.
 */
#include "platform/hotkeys/InProcessHotKeys.h"

#include <algorithm>

namespace tonlark {

bool InProcessHotKeys::held(const Chord& chord) const {
    if (std::find(elsewhere_.begin(), elsewhere_.end(), chord) != elsewhere_.end()) return true;
    return std::any_of(registrations_.begin(), registrations_.end(),
                       [&](const auto& r) { return r.second.chord == chord; });
}

HotKeyService::Registration InProcessHotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                             const HotKeyID& id) {
    const Chord chord{keyCode, modifiers};
    if (held(chord)) return {HotKeyStatus::taken, 0};
    const Handle handle = next_++;
    registrations_.emplace(handle, Registered{chord, id});
    return {HotKeyStatus::ok, handle};
}

void InProcessHotKeys::unregisterHotKey(Handle handle) { registrations_.erase(handle); }

std::optional<HotKeyService::Handle> InProcessHotKeys::installHandler(Handler handler) {
    // An empty handler is refused here because deliver calls the stored function without checking
    // it.
    if (!handlersAvailable_ || !handler) return std::nullopt;
    const Handle handle = next_++;
    handlers_.emplace_back(handle, std::make_shared<Handler>(std::move(handler)));
    return handle;
}

void InProcessHotKeys::removeHandler(Handle handle) {
    std::erase_if(handlers_, [&](const auto& h) { return h.first == handle; });
}

void InProcessHotKeys::holdElsewhere(std::uint32_t keyCode, std::uint32_t modifiers) {
    const Chord chord{keyCode, modifiers};
    // A chord is listed once however often it is held, so a single release frees it.
    if (std::find(elsewhere_.begin(), elsewhere_.end(), chord) == elsewhere_.end()) elsewhere_.push_back(chord);
}

void InProcessHotKeys::releaseElsewhere(std::uint32_t keyCode, std::uint32_t modifiers) {
    std::erase(elsewhere_, Chord{keyCode, modifiers});
}

bool InProcessHotKeys::press(std::uint32_t keyCode, std::uint32_t modifiers) {
    // A chord held only elsewhere has no id here, so its press reaches no handler and answers
    // false.
    const auto id = registeredID(keyCode, modifiers);
    return id && deliver(*id);
}

bool InProcessHotKeys::deliver(const HotKeyID& id) {
    // A handler may register, unregister, install or remove handlers (its own included) while
    // it runs, so the press walks a snapshot and skips handlers removed on the way.
    const auto snapshot = handlers_;
    // The snapshot shares ownership of the functions, so a handler that removes itself stays alive
    // until its call returns.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        const bool installed = std::any_of(handlers_.begin(), handlers_.end(),
                                           [&](const auto& h) { return h.first == it->first; });
        if (installed && (*it->second)(id)) return true;
    }
    return false;
}

std::optional<HotKeyID> InProcessHotKeys::registeredID(std::uint32_t keyCode, std::uint32_t modifiers) const {
    for (const auto& [handle, r] : registrations_) {
        if (r.chord == Chord{keyCode, modifiers}) return r.id;
    }
    return std::nullopt;
}

}  // namespace tonlark
