#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonlark {

// The description an aggregate device is created from. Each field stands for the key named in
// its comment.
struct AggregateDeviceDescription {
    struct Tap {
        std::string uid;     // "uid": the tap description's UUID
        bool drift = false;  // "drift": drift compensation
    };
    struct SubDevice {
        std::string uid;                           // "uid": the device's unique id
        std::optional<std::uint32_t> channelsIn;   // "channels-in": input channels taken (all when absent)
        std::optional<std::uint32_t> channelsOut;  // "channels-out": output channels taken (all when absent)
    };

    std::string name;                   // "name"
    std::string uid;                    // "uid"
    bool isPrivate = false;             // "private"
    bool tapAutoStart = false;          // "tapautostart"
    std::vector<Tap> taps;              // "taps"
    std::optional<std::string> master;  // "master": the sub-device that clocks the aggregate
    std::vector<SubDevice> subDevices;  // "subdevices"
};

}  // namespace tonlark
