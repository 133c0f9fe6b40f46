#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/text/FourCharCode.h"

namespace tonlark {

// What a registered hot key is known by when it is pressed: the application's signature and the
// hot key's own number.
struct HotKeyID final {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;

    friend bool operator==(const HotKeyID&, const HotKeyID&) = default;
};

// The answer to a registration.
enum class HotKeyStatus {
    ok,
    taken,        // the chord is already registered, by this program or another application
    unavailable,  // the service refused for another reason
};

// The desktop's global hot-key service. A chord (a virtual key code and a modifier mask, in the
// key codes and modifier bits of ShortcutChord) is registered exclusively: while one
// registration holds it, every further registration of the same chord is refused with `taken`.
// A press of a registered chord is offered, with the registration's HotKeyID, to the installed
// handlers, the most recently installed first, until one answers that it handled the press.
// Main thread only: registration, handlers and presses all happen there.
class HotKeyService {
public:
    using Handle = std::uint64_t;  // never 0
    // Answers true when it handled the press; false offers it to the next handler.
    using Handler = std::function<bool(const HotKeyID&)>;

    struct Registration final {
        HotKeyStatus status = HotKeyStatus::unavailable;
        Handle handle = 0;  // set only when the status is ok
    };

    virtual ~HotKeyService() = default;

    virtual Registration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, const HotKeyID& id) = 0;
    // Frees the chord; an unknown handle is ignored.
    virtual void unregisterHotKey(Handle handle) = 0;
    // Installs a handler for presses; nothing when no handler can be installed.
    virtual std::optional<Handle> installHandler(Handler handler) = 0;
    // Removes a handler; an unknown handle is ignored. A handler removed while a press is being
    // delivered is not called for it any more.
    virtual void removeHandler(Handle handle) = 0;
};

}  // namespace tonlark
