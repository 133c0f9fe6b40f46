/*
 * Translates raw media-key events into master actions. start installs a tap whose callback is
 * handle, and stop or the destructor takes it away. handle decides in order: revive a disabled
 * tap, ask `shouldHandle`, filter for volume keys, then queue the action and swallow the event.
 */
#include "library/VolumeKeys.h"

#include <QMetaObject>

namespace tonlark {

VolumeKeys::VolumeKeys(EventTapService& taps, QObject* parent) : QObject(parent), taps_(taps) {}

// The tap's callback captures `this`, so the tap must be gone before the object is.
VolumeKeys::~VolumeKeys() { stop(); }

bool VolumeKeys::start(bool prompt) {
    if (tap_) return true;
    // Trust is checked before a tap is created. Every failure leaves `tap_` null, so start can
    // simply be called again later.
    if (!taps_.isProcessTrusted(prompt)) return false;
    tap_ = taps_.createTap(eventMask, [this](const TapEvent& event) { return handle(event); });
    if (!tap_) return false;
    tap_->setEnabled(true);
    return true;
}

void VolumeKeys::stop() {
    if (!tap_) return;
    tap_->setEnabled(false);
    tap_.reset();
}

std::optional<ListeningAction> VolumeKeys::actionForKeyCode(std::uint32_t keyCode) {
    switch (keyCode) {
        case 0:
            return ListeningAction::masterUp;
        case 1:
            return ListeningAction::masterDown;
        case 7:
            return ListeningAction::masterMute;
        default:
            return std::nullopt;
    }
}

TapVerdict VolumeKeys::handle(const TapEvent& event) {
    if (event.type == TapEventType::tapDisabledByTimeout || event.type == TapEventType::tapDisabledByUserInput) {
        // The system can switch a tap off, and it stays off until enabled again. This precedes
        // `shouldHandle` so that the tap recovers even while the keys are not being taken over.
        if (tap_) tap_->setEnabled(true);
        return TapVerdict::pass;
    }
    if (!shouldHandle || !shouldHandle()) return TapVerdict::pass;
    if (event.type != TapEventType::systemDefined || !event.systemDefined ||
        event.systemDefined->subtype != mediaKeySubtype) {
        return TapVerdict::pass;
    }
    // The key code sits in the high 16 bits, the state in bits 8 to 15 and the repeat flag in bit
    // 0. For example, 0x00070A00 is key 7, state 0x0A, no repeat: a first press of mute.
    const auto data1 = static_cast<std::uint32_t>(event.systemDefined->data1);
    const auto mapped = actionForKeyCode((data1 & 0xFFFF0000u) >> 16);
    if (!mapped) return TapVerdict::pass;
    const auto state = (data1 & 0xFF00u) >> 8;
    const bool repeat = (data1 & 1u) != 0;
    // Other states, such as a release, are swallowed without an action, so the system does not see
    // half of a key stroke.
    if (state != keyDownState) return TapVerdict::swallow;
    // Holding mute acts once, while repeats of sound up and down go on to step the volume.
    if (*mapped == ListeningAction::masterMute && repeat) return TapVerdict::swallow;
    // The tap answers at once; the action runs from the event loop, and not at all once this
    // object is gone.
    QMetaObject::invokeMethod(
        this,
        [this, key = *mapped] {
            if (action) action(key);
        },
        Qt::QueuedConnection);
    return TapVerdict::swallow;
}

}  // namespace tonlark
