#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace tonlark {

// Passive key grabs on the root window of an X display, on Qt's own connection, so that the key
// presses arrive in the program's event loop. A grab covers the chord with and without Caps Lock
// and Num Lock, which X counts as modifiers: the user's lock state does not change which chords
// work. Main thread only.
class X11KeyGrabs final {
public:
    enum class Grab {
        ok,
        taken,   // another client holds a grab of the chord (X's BadAccess)
        failed,  // the key does not exist on this keyboard, or X refused for another reason
    };

    // The grabs of the application's X connection; nothing when the program does not run on X11.
    static std::unique_ptr<X11KeyGrabs> forApplication();

    X11KeyGrabs(xcb_connection_t* connection, xcb_window_t root);
    ~X11KeyGrabs();
    X11KeyGrabs(const X11KeyGrabs&) = delete;
    X11KeyGrabs& operator=(const X11KeyGrabs&) = delete;

    // The key that types `keySym` on the current keyboard map.
    std::optional<xcb_keycode_t> keyCode(std::uint32_t keySym) const;
    // All variants are grabbed, or none.
    Grab grab(xcb_keycode_t key, std::uint16_t modifiers);
    void ungrab(xcb_keycode_t key, std::uint16_t modifiers);
    // The modifiers of an event's state that name a chord: Shift, Control, Mod1 (Alt) and Mod4
    // (Super), without the lock modifiers.
    static std::uint16_t chordModifiers(std::uint16_t state);

    xcb_connection_t* connection() const { return connection_; }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_key_symbols_t* symbols_ = nullptr;
    std::uint16_t numLockMask_ = XCB_MOD_MASK_2;
};

}  // namespace tonlark
