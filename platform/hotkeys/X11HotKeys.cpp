/*
 * Registers chords as X key grabs and turns matching key presses into calls of the installed
 * handlers. registerHotKey translates the chord to an X key code and modifier mask, grabs it and
 * records it under a handle. nativeEventFilter compares incoming key events with those records and
 * queues a delivery, and deliver then offers the id to the handlers, the newest first. An entry in
 * registrations_ stands for a grab that is held, so the two have to be added and removed together.
 */
#include "platform/hotkeys/X11HotKeys.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

#include <xcb/xcb.h>

#include "platform/hotkeys/X11KeySyms.h"
#include "platform/x11/X11KeyGrabs.h"

namespace tonlark {

X11HotKeys::X11HotKeys(X11KeyGrabs& grabs, QObject* parent) : QObject(parent), grabs_(grabs) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    for (const auto& [handle, r] : registrations_) grabs_.ungrab(r.key, r.modifiers);
}

HotKeyService::Registration X11HotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                       const HotKeyID& id) {
    const std::optional<std::uint32_t> sym = x11KeySym(keyCode);
    // Either lookup can fail: the virtual key code may have no key symbol, or the keyboard no key
    // for that symbol.
    const std::optional<xcb_keycode_t> key = sym ? grabs_.keyCode(*sym) : std::nullopt;
    if (!key) return {HotKeyStatus::unavailable, 0};
    const std::uint16_t mask = x11Modifiers(modifiers);
    // The comparison uses the translated pair, since that is what X grabs: Command with Shift
    // (0x300) becomes the mask 0x41. The service's own records have to be searched because X lets
    // the same client grab a key again.
    for (const auto& [handle, r] : registrations_) {
        if (r.key == *key && r.modifiers == mask) return {HotKeyStatus::taken, 0};
    }
    switch (grabs_.grab(*key, mask)) {
    case X11KeyGrabs::Grab::ok:
        break;
    case X11KeyGrabs::Grab::taken:
        return {HotKeyStatus::taken, 0};
    case X11KeyGrabs::Grab::failed:
        return {HotKeyStatus::unavailable, 0};
    }
    const Handle handle = next_++;
    registrations_[handle] = Registered{*key, mask, id};
    return {HotKeyStatus::ok, handle};
}

void X11HotKeys::unregisterHotKey(Handle handle) {
    auto found = registrations_.find(handle);
    if (found == registrations_.end()) return;
    grabs_.ungrab(found->second.key, found->second.modifiers);
    registrations_.erase(found);
}

std::optional<HotKeyService::Handle> X11HotKeys::installHandler(Handler handler) {
    const Handle handle = next_++;
    handlers_.emplace_back(handle, std::make_shared<Handler>(std::move(handler)));
    return handle;
}

void X11HotKeys::removeHandler(Handle handle) {
    std::erase_if(handlers_, [handle](const auto& h) { return h.first == handle; });
}

bool X11HotKeys::deliver(const HotKeyID& id) {
    // A handler may remove itself or others while the press is delivered.
    const auto snapshot = handlers_;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        const bool stillInstalled =
            std::any_of(handlers_.begin(), handlers_.end(), [&](const auto& h) { return h.first == it->first; });
        if (stillInstalled && (*it->second)(id)) return true;
    }
    return false;
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    const std::uint16_t modifiers = X11KeyGrabs::chordModifiers(key->state);
    for (const auto& [handle, r] : registrations_) {
        if (r.key != key->detail || r.modifiers != modifiers) continue;
        if (type == XCB_KEY_PRESS) {
            // Out of X's event handling first: the action may open windows.
            QPointer<X11HotKeys> self(this);
            // The id is copied because the registration may be gone by the time the queued call
            // runs.
            const HotKeyID id = r.id;
            QMetaObject::invokeMethod(
                this,
                [self, id] {
                    if (self) self->deliver(id);
                },
                Qt::QueuedConnection);
        }
        // The release of a registered chord is consumed too, but queues nothing.
        return true;
    }
    return false;
}

}  // namespace tonlark
