#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tonlark {

// The kinds of session events a tap sees. The two "tap disabled" kinds are not events of the
// session: the event system sends them to a tap it has switched off, whatever the tap's mask.
enum class TapEventType : std::uint32_t {
    keyDown = 10,
    keyUp = 11,
    systemDefined = 14,
    tapDisabledByTimeout = 0xFFFFFFFE,
    tapDisabledByUserInput = 0xFFFFFFFF,
};

// The mask bit of an event kind (kinds above 63 have none).
constexpr std::uint64_t eventMaskBit(TapEventType type) {
    const auto n = static_cast<std::uint32_t>(type);
    return n < 64 ? std::uint64_t{1} << n : 0;
}

// The fields of a system-defined event: its subtype and its two data words.
struct SystemDefinedEvent final {
    std::int16_t subtype = 0;
    std::int64_t data1 = 0;
    std::int64_t data2 = -1;

    friend bool operator==(const SystemDefinedEvent&, const SystemDefinedEvent&) = default;
};

// One event as a tap receives it. `systemDefined` holds the event's fields when the event can be
// read as a system-defined event, and nothing otherwise.
struct TapEvent final {
    TapEventType type = TapEventType::systemDefined;
    std::optional<SystemDefinedEvent> systemDefined;
};

enum class TapVerdict { pass, swallow };

// An installed tap. It receives events while enabled; destroying it removes it from the session.
class EventTap {
public:
    virtual ~EventTap() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

// The session's event taps and the Accessibility trust that an active tap needs.
// Main thread only: taps are created there and their callbacks run there.
class EventTapService {
public:
    // Decides for one event; swallow removes it from the session's event stream.
    using Callback = std::function<TapVerdict(const TapEvent&)>;

    virtual ~EventTapService() = default;

    // Whether this process is trusted for Accessibility. With `prompt`, an untrusted process
    // asks the system to show its permission prompt (the answer is still false until the user
    // grants trust).
    virtual bool isProcessTrusted(bool prompt) = 0;
    // An active tap at the head of the session's taps, for the event kinds in `mask`, created
    // disabled; nothing when it cannot be created.
    virtual std::unique_ptr<EventTap> createTap(std::uint64_t mask, Callback callback) = 0;
};

}  // namespace tonlark
