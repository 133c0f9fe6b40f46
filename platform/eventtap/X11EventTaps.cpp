/*
 * Turns presses of the X volume keys into media-key events for the taps. A tap enters itself in
 * taps_ and calls updateGrabs when it is switched or destroyed; that method tries to grab the
 * whole key set once a tap is enabled and releases it after the last one. While grabbed_ is set,
 * nativeEventFilter translates the key events and delivers them, the newest tap first. Taps keep a
 * reference to the service, so it has to outlive them.
 */
#include "platform/eventtap/X11EventTaps.h"

#include <QCoreApplication>
#include <algorithm>

#include <xcb/xcb.h>

#include "platform/x11/X11KeyGrabs.h"

namespace tonlark {

class X11EventTaps::Tap final : public EventTap {
public:
    Tap(X11EventTaps& owner, Callback callback) : owner_(owner), callback_(std::move(callback)) {
        owner_.taps_.push_back(this);
    }
    ~Tap() override {
        // The tap leaves the list first, or updateGrabs would still count it as enabled and keep
        // the keys.
        std::erase(owner_.taps_, this);
        owner_.updateGrabs();
    }
    void setEnabled(bool enabled) override {
        enabled_ = enabled;
        owner_.updateGrabs();
    }
    bool isEnabled() const override { return enabled_; }
    void deliver(const TapEvent& event) {
        if (enabled_ && callback_) callback_(event);
    }

private:
    X11EventTaps& owner_;
    Callback callback_;
    bool enabled_ = false;
};

X11EventTaps::X11EventTaps(X11KeyGrabs& grabs, QObject* parent) : QObject(parent), grabs_(grabs) {
    const std::pair<std::uint32_t, int> wanted[] = {
        {raiseVolumeKeySym, 0}, {lowerVolumeKeySym, 1}, {muteKeySym, 7}};
    // A key symbol without a key code is left out, so keys_ may hold fewer than three entries.
    for (const auto& [sym, code] : wanted) {
        if (auto key = grabs_.keyCode(sym)) keys_.push_back(Key{*key, code});
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11EventTaps::~X11EventTaps() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    if (grabbed_) {
        for (const Key& k : keys_) grabs_.ungrab(k.key, 0);
    }
}

TapEvent X11EventTaps::mediaKeyEvent(int mediaKeyCode, bool down, bool repeat) {
    SystemDefinedEvent fields;
    fields.subtype = 8;
    // Mute (7) pressed gives 0x70A00 and released 0x70B00; volume down (1) repeating gives
    // 0x10A01.
    fields.data1 = (std::int64_t(mediaKeyCode) << 16) | (std::int64_t(down ? 0x0A : 0x0B) << 8) | (repeat ? 1 : 0);
    return TapEvent{TapEventType::systemDefined, fields};
}

bool X11EventTaps::isProcessTrusted(bool) {
    if (keys_.size() != 3) return false;
    // The probe below ends by ungrabbing, which would drop grabs that are in use, so held keys
    // answer at once.
    if (grabbed_) return true;
    bool all = true;
    for (const Key& k : keys_) {
        const bool ok = grabs_.grab(k.key, 0) == X11KeyGrabs::Grab::ok;
        if (ok) grabs_.ungrab(k.key, 0);
        all = all && ok;
    }
    return all;
}

std::unique_ptr<EventTap> X11EventTaps::createTap(std::uint64_t mask, Callback callback) {
    if (!(mask & eventMaskBit(TapEventType::systemDefined)) || keys_.empty()) return nullptr;
    return std::make_unique<Tap>(*this, std::move(callback));
}

bool X11EventTaps::anyTapEnabled() const {
    return std::any_of(taps_.begin(), taps_.end(), [](const Tap* t) { return t->isEnabled(); });
}

void X11EventTaps::updateGrabs() {
    const bool wanted = anyTapEnabled();
    if (wanted == grabbed_) return;
    if (wanted) {
        // All three, or none: a tap that holds only some keys would split the desktop's volume.
        std::vector<const Key*> done;
        for (const Key& k : keys_) {
            if (grabs_.grab(k.key, 0) != X11KeyGrabs::Grab::ok) {
                for (const Key* d : done) grabs_.ungrab(d->key, 0);
                // grabbed_ stays false, so the next call with an enabled tap tries the grabs
                // again.
                return;
            }
            done.push_back(&k);
        }
        grabbed_ = true;
    } else {
        for (const Key& k : keys_) grabs_.ungrab(k.key, 0);
        grabbed_ = false;
        // Releases are ignored once grabbed_ is false, and a key left in the set would make its
        // next press look like a repeat.
        down_.clear();
    }
}

bool X11EventTaps::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!grabbed_ || eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (X11KeyGrabs::chordModifiers(key->state) != 0) return false;
    const auto found = std::find_if(keys_.begin(), keys_.end(), [&](const Key& k) { return k.key == key->detail; });
    if (found == keys_.end()) return false;
    TapEvent tapEvent;
    if (type == XCB_KEY_PRESS) {
        // With detectable auto-repeat (Qt turns it on), a held key sends presses without releases.
        const bool repeat = !down_.insert(key->detail).second;
        tapEvent = mediaKeyEvent(found->mediaKeyCode, true, repeat);
    } else {
        down_.erase(key->detail);
        tapEvent = mediaKeyEvent(found->mediaKeyCode, false, false);
    }
    // A callback may create or destroy taps, so the walk uses a copy; a tap destroyed on the way
    // has left taps_ and is skipped before its pointer is used.
    const auto taps = taps_;
    for (auto it = taps.rbegin(); it != taps.rend(); ++it) {
        if (std::find(taps_.begin(), taps_.end(), *it) == taps_.end()) continue;
        (*it)->deliver(tapEvent);
    }
    return true;
}

}  // namespace tonlark
