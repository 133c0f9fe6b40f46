/*
 * Registers a chord as passive grabs on the root window of the first screen and reports how the X
 * server answered. The constructor works out the Num Lock bit once, by way of keyCode, and grab
 * and ungrab both combine it with Caps Lock into the same four masks, so whatever one registers
 * the other can release. grab waits for the server's answer to its requests, while ungrab only
 * sends them.
 */
#include "platform/x11/X11KeyGrabs.h"

#include <QGuiApplication>
#include <array>
#include <cstdlib>
#include <vector>

#include <xcb/xcb_keysyms.h>

namespace tonlark {

namespace {

constexpr std::uint32_t numLockKeySym = 0xff7f;
constexpr std::uint8_t badAccess = 10;

}  // namespace

std::unique_ptr<X11KeyGrabs> X11KeyGrabs::forApplication() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return nullptr;
    xcb_connection_t* connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) return nullptr;
    return std::make_unique<X11KeyGrabs>(connection, screens.data->root);
}

X11KeyGrabs::X11KeyGrabs(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection), root_(root), symbols_(xcb_key_symbols_alloc(connection)) {
    // Which modifier Num Lock is on this keyboard (Mod2 almost everywhere).
    const std::optional<xcb_keycode_t> numLock = keyCode(numLockKeySym);
    // When this reply is null, or no key types Num Lock, the mask keeps its Mod2 default.
    xcb_get_modifier_mapping_reply_t* mapping =
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    if (mapping && numLock) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                // The table holds eight rows of perModifier codes, in the order of the mask bits.
                // With four codes per row, a match at index 18 lies in row 4, which gives 1 << 4 =
                // 0x10, the Mod2 bit.
                if (codes[modifier * perModifier + i] == *numLock) numLockMask_ = std::uint16_t(1u << modifier);
            }
        }
    }
    std::free(mapping);
}

X11KeyGrabs::~X11KeyGrabs() {
    if (symbols_) xcb_key_symbols_free(symbols_);
}

std::optional<xcb_keycode_t> X11KeyGrabs::keyCode(std::uint32_t keySym) const {
    if (!symbols_) return std::nullopt;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keySym);
    if (!codes) return std::nullopt;
    std::optional<xcb_keycode_t> first;
    // The list ends with XCB_NO_SYMBOL, so an empty one starts with it. When several keys type the
    // symbol, the first is taken.
    if (codes[0] != XCB_NO_SYMBOL) first = codes[0];
    std::free(codes);
    return first;
}

X11KeyGrabs::Grab X11KeyGrabs::grab(xcb_keycode_t key, std::uint16_t modifiers) {
    // A passive grab fires only on an exact modifier match. Control (0x04) with Num Lock on Mod2
    // therefore needs 0x04, 0x06, 0x14 and 0x16.
    const std::array<std::uint16_t, 4> variants{0, XCB_MOD_MASK_LOCK, numLockMask_,
                                                std::uint16_t(XCB_MOD_MASK_LOCK | numLockMask_)};
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t lock : variants) {
        // Every request goes out before the first answer is awaited, which saves a round trip per
        // variant.
        cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, std::uint16_t(modifiers | lock), key,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    Grab result = Grab::ok;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            // BadAccess outranks other errors: it replaces an earlier failed, and a later error of
            // another kind does not replace taken.
            if (result == Grab::ok || error->error_code == badAccess) {
                result = error->error_code == badAccess ? Grab::taken : Grab::failed;
            }
            std::free(error);
        }
    }
    // Ungrabbing a variant that another client holds leaves that client's grab alone.
    if (result != Grab::ok) ungrab(key, modifiers);
    return result;
}

void X11KeyGrabs::ungrab(xcb_keycode_t key, std::uint16_t modifiers) {
    const std::array<std::uint16_t, 4> variants{0, XCB_MOD_MASK_LOCK, numLockMask_,
                                                std::uint16_t(XCB_MOD_MASK_LOCK | numLockMask_)};
    for (std::uint16_t lock : variants) xcb_ungrab_key(connection_, key, root_, std::uint16_t(modifiers | lock));
    xcb_flush(connection_);
}

std::uint16_t X11KeyGrabs::chordModifiers(std::uint16_t state) {
    // A state of 0x14 (Control plus Num Lock on Mod2) becomes 0x04, which can be compared with the
    // modifiers given to grab.
    return state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
}

}  // namespace tonlark
