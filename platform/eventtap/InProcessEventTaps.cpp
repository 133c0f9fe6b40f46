/*
 * Delivers posted events to taps within this process. The service lists its taps by raw pointer
 * while callers own them, so each side clears its link to the other when destroyed. Callbacks may
 * create or destroy taps during delivery, which is why the loops walk a copy of the list and check
 * it against the live one.
 */
#include "platform/eventtap/InProcessEventTaps.h"

#include <algorithm>
#include <utility>

namespace tonlark {

class InProcessEventTaps::Tap final : public EventTap {
public:
    Tap(InProcessEventTaps& owner, std::uint64_t mask, Callback callback)
        : owner_(&owner), mask_(mask), callback_(std::make_shared<Callback>(std::move(callback))) {}
    ~Tap() override {
        // The owner is null once the service has gone first; there is then no list to leave.
        if (owner_) std::erase(owner_->taps_, this);
    }

    void setEnabled(bool enabled) override { enabled_ = enabled; }
    bool isEnabled() const override { return enabled_; }

    InProcessEventTaps* owner_;
    std::uint64_t mask_;
    std::shared_ptr<Callback> callback_;
    bool enabled_ = false;
};

InProcessEventTaps::~InProcessEventTaps() {
    for (Tap* tap : taps_) tap->owner_ = nullptr;
}

bool InProcessEventTaps::isProcessTrusted(bool prompt) {
    if (!trusted_ && prompt) ++prompts_;
    return trusted_;
}

std::unique_ptr<EventTap> InProcessEventTaps::createTap(std::uint64_t mask, Callback callback) {
    if (creationFails_ || !callback) return nullptr;
    auto tap = std::make_unique<Tap>(*this, mask, std::move(callback));
    taps_.push_back(tap.get());
    return tap;
}

bool InProcessEventTaps::post(const TapEvent& event) {
    const std::uint64_t bit = eventMaskBit(event.type);
    // A callback may create or destroy taps; walk a snapshot and skip the ones gone meanwhile.
    const auto snapshot = taps_;
    // Newest tap first, since createTap appends and a new tap belongs at the head.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        if (std::find(taps_.begin(), taps_.end(), *it) == taps_.end()) continue;
        Tap& tap = **it;
        if (!tap.enabled_ || (tap.mask_ & bit) == 0) continue;
        // Shares ownership, so a callback that destroys its own tap does not destroy the function
        // still running.
        const auto callback = tap.callback_;
        if ((*callback)(event) == TapVerdict::swallow) return false;
    }
    return true;
}

void InProcessEventTaps::disableTaps(TapEventType reason) {
    const auto snapshot = taps_;
    for (Tap* tap : snapshot) {
        if (std::find(taps_.begin(), taps_.end(), tap) == taps_.end() || !tap->enabled_) continue;
        // Switched off before the callback runs, so a callback that enables its tap again has the
        // last word.
        tap->enabled_ = false;
        const auto callback = tap->callback_;
        (*callback)(TapEvent{reason, std::nullopt});
    }
}

std::size_t InProcessEventTaps::enabledTapCount() const {
    return static_cast<std::size_t>(std::count_if(taps_.begin(), taps_.end(), [](Tap* t) { return t->enabled_; }));
}

TapEvent InProcessEventTaps::mediaKey(int keyCode, bool down, bool repeat) {
    // Key code in the upper 16 bits, key state in the next byte, repeat in bit 0: code 16, down,
    // no repeat gives 0x00100A00.
    const std::uint32_t data1 = (std::uint32_t(keyCode & 0xFFFF) << 16) | (std::uint32_t(down ? 0x0A : 0x0B) << 8) |
                                (repeat ? 1u : 0u);
    return TapEvent{TapEventType::systemDefined, SystemDefinedEvent{8, std::int64_t(data1), -1}};
}

}  // namespace tonlark
