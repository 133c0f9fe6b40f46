#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/eventtap/EventTap.h"

namespace tonlark {

// An event-tap service kept inside the process: tests (and runs without a desktop) post session
// events through it and see which were swallowed. Events are delivered synchronously to the
// enabled taps whose mask holds their kind, the most recently created first; the first tap
// that swallows an event ends its way. Main thread only.
class InProcessEventTaps final : public EventTapService {
public:
    InProcessEventTaps() = default;
    InProcessEventTaps(const InProcessEventTaps&) = delete;
    InProcessEventTaps& operator=(const InProcessEventTaps&) = delete;
    ~InProcessEventTaps() override;

    // --- EventTapService
    bool isProcessTrusted(bool prompt) override;
    std::unique_ptr<EventTap> createTap(std::uint64_t mask, Callback callback) override;

    // --- the world around the program
    void setTrusted(bool trusted) { trusted_ = trusted; }
    // How often the system's permission prompt was asked for.
    int promptCount() const { return prompts_; }
    // While set, createTap creates nothing.
    void setCreationFails(bool fails) { creationFails_ = fails; }

    // Posts a session event; answers true when it reached the system (no tap swallowed it).
    bool post(const TapEvent& event);
    // The event system switches every enabled tap off and tells each with an event of that kind
    // (tapDisabledByTimeout or tapDisabledByUserInput); the tap's answer is ignored.
    void disableTaps(TapEventType reason);

    std::size_t tapCount() const { return taps_.size(); }
    std::size_t enabledTapCount() const;

    // A media-key event as the keyboard sends it: subtype 8, the key code in bits 16 to 31 of
    // data1, the key state (0x0A down, 0x0B up) in bits 8 to 15 and the repeat flag in bit 0.
    static TapEvent mediaKey(int keyCode, bool down, bool repeat = false);

private:
    class Tap;
    friend class Tap;

    std::vector<Tap*> taps_;  // in creation order
    bool trusted_ = true;
    bool creationFails_ = false;
    int prompts_ = 0;
};

}  // namespace tonlark
