#pragma once

namespace tonlark {

// The name of the program's own process taps and private aggregate devices, and the prefix of
// the aggregate devices' unique ids (followed by a new UUID). Lists the user sees leave out
// every device whose unique id begins with the prefix.
inline constexpr const char* activityDeviceName = "Tonlark activity";
inline constexpr const char* activityDeviceUIDPrefix = "com.tonlark.monitor.";

}  // namespace tonlark
