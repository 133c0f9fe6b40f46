#pragma once

#include <string>
#include <vector>

#include "engine/AudioHardware.h"

namespace tonlark {

// An output device the user can pick.
struct OutputDevice final {
    AudioObjectID id = kAudioNoObject;  // valid only while the device exists
    std::string uid;                    // persistent: what settings store to name a device
    std::string name;                   // the device's name, or fallbackName

    static constexpr const char* fallbackName = "Audio output";

    friend bool operator==(const OutputDevice&, const OutputDevice&) = default;
};

// The devices with output streams, without this program's own aggregate devices (whose unique
// identifiers begin with activityDeviceUIDPrefix), ordered by name as people read
// names (ignoring case, numbers by value); devices of the same name keep the audio system's
// order. Only a failure to read the device list fails the call; a device whose streams or identifier
// cannot be read is left out. Main thread.
std::vector<OutputDevice> listOutputDevices(const AudioHardware& hardware);

// True when the device's output volume can be set on its main element or on one of its first two
// channels. Never fails: an error counts as not settable.
bool hasSettableOutputVolume(const AudioHardware& hardware, AudioObjectID device);

}  // namespace tonlark
