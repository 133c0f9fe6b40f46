#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/hotkeys/HotKeys.h"

namespace tonlark {

// A hot-key service kept inside the process: the stand-in for the desktop's service in tests,
// in runs without a desktop and for the diagnostics path that presses a chord by hand. It keeps
// the exclusivity rule, lets chords be held by a simulated other application, and delivers
// presses synchronously to the handlers. Main thread only.
class InProcessHotKeys final : public HotKeyService {
public:
    // --- HotKeyService
    Registration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, const HotKeyID& id) override;
    void unregisterHotKey(Handle handle) override;
    std::optional<Handle> installHandler(Handler handler) override;
    void removeHandler(Handle handle) override;

    // --- the world around the program
    // Another application holds the chord exclusively (registrations of it are refused) or lets
    // it go again.
    void holdElsewhere(std::uint32_t keyCode, std::uint32_t modifiers);
    void releaseElsewhere(std::uint32_t keyCode, std::uint32_t modifiers);
    // While false, installHandler installs nothing.
    void setHandlersAvailable(bool available) { handlersAvailable_ = available; }

    // The user presses the chord. When this program holds it, the press is delivered with the
    // registration's id; answers whether a handler handled it.
    bool press(std::uint32_t keyCode, std::uint32_t modifiers);
    // Delivers a press with any id, as the event system would; answers whether it was handled.
    bool deliver(const HotKeyID& id);

    // The id the chord is registered with by this program, if it is.
    std::optional<HotKeyID> registeredID(std::uint32_t keyCode, std::uint32_t modifiers) const;
    std::size_t registrationCount() const { return registrations_.size(); }
    std::size_t handlerCount() const { return handlers_.size(); }

private:
    using Chord = std::pair<std::uint32_t, std::uint32_t>;
    struct Registered final {
        Chord chord;
        HotKeyID id;
    };

    bool held(const Chord& chord) const;

    std::map<Handle, Registered> registrations_;
    std::vector<Chord> elsewhere_;
    // In installation order; delivery runs from the back.
    std::vector<std::pair<Handle, std::shared_ptr<Handler>>> handlers_;
    bool handlersAvailable_ = true;
    Handle next_ = 1;
};

}  // namespace tonlark
