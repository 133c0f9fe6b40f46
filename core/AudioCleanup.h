#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonlark {

// Turns the status codes of a tap session's teardown into failure texts.
namespace AudioCleanup {

// The audio system's "bad device" status ('!dev').
inline constexpr std::int32_t badDeviceStatus = 0x21646576;

// One text per failed step, in order: "stop: ", "detach: ", "device: ", "tap: " followed by
// the status as `describe` words it (the audio system's own words; in decimal without it). Stopping and detaching both answering "bad device" while the
// device and the tap were destroyed means the device vanished underneath the session: no
// failure. An absent device or tap status (there was none) adds nothing. An empty list means
// the teardown succeeded.
std::vector<std::string> failureDescriptions(std::int32_t stop, std::int32_t detach,
                                             std::optional<std::int32_t> device,
                                             std::optional<std::int32_t> tap,
                                             const std::function<std::string(std::int32_t)>& describe = {});

}  // namespace AudioCleanup

}  // namespace tonlark
