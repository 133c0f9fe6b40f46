#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/ListeningAction.h"
#include "platform/eventtap/EventTap.h"

namespace tonlark {

// The keyboard's sound-up, sound-down and mute keys, taken over for the software master.
//
// While started, a session event tap sees every system-defined event. When `shouldHandle`
// answers true, the three volume keys are removed from the event stream and each key press
// becomes masterUp, masterDown or masterMute, handed to `action` from the main event loop after
// the tap has answered. Every other event passes untouched. Main thread only.
class VolumeKeys final : public QObject {
    Q_OBJECT

public:
    // The tap sees system-defined events only.
    static constexpr std::uint64_t eventMask = 0x4000;
    // The subtype of the media keys' events (auxiliary control buttons).
    static constexpr std::int16_t mediaKeySubtype = 8;
    static constexpr int keyDownState = 0x0A;

    // `taps` must outlive it.
    explicit VolumeKeys(EventTapService& taps, QObject* parent = nullptr);
    // Removes the tap when it still runs.
    ~VolumeKeys() override;

    // Asked for every event; false lets every event pass. Answers false until it is set.
    std::function<bool()> shouldHandle = [] { return false; };
    // Performs a recognised key press; does nothing until it is set.
    std::function<void(ListeningAction)> action = [](ListeningAction) {};

    // Installs the tap when the process is trusted for Accessibility (asking the system to show
    // its prompt when `prompt` is set); answers whether the tap runs. Running already: true.
    bool start(bool prompt);
    // Removes the tap; nothing when it does not run.
    void stop();
    bool isRunning() const { return tap_ != nullptr; }

    // Decides for one event the tap received: swallow removes it from the event stream.
    TapVerdict handle(const TapEvent& event);

    // The master action of a media key code: 0 sound up, 1 sound down, 7 mute.
    static std::optional<ListeningAction> actionForKeyCode(std::uint32_t keyCode);

private:
    EventTapService& taps_;
    std::unique_ptr<EventTap> tap_;
};

}  // namespace tonlark
