#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Uuid.h"
#include "platform/audio/AudioTypes.h"

namespace tonlark {

// What a process tap does to the sound it taps.
enum class TapMuteBehavior : std::int32_t {
    unmuted = 0,          // the processes stay audible
    muted = 1,            // the processes are silent while the tap exists
    mutedWhenTapped = 2,  // the processes are silent while a device reads the tap
};

// The description a process tap is created from.
struct ProcessTapDescription {
    std::string name;
    std::string uuid;                      // upper-case text form; a new one for every description
    std::vector<AudioObjectID> processes;  // the tapped processes, or the ones left out
    bool isExclusive = false;              // processes names the ones left out
    bool isMixdown = true;                 // mixed down to the channels below
    bool isMono = false;                   // one channel instead of two
    std::string deviceUID;                 // with isExclusive: the device whose stream is tapped
    std::optional<std::uint32_t> stream;   // the stream index on that device
    bool isPrivate = false;                // visible to this process only
    TapMuteBehavior muteBehavior = TapMuteBehavior::unmuted;
    bool processRestore = true;  // the tapped processes keep their routing when it ends

    // A stereo mixdown of the given processes' output, wherever it plays.
    static ProcessTapDescription stereoMixdown(std::vector<AudioObjectID> processes);
    // Everything playing to one stream of a device except the given processes.
    static ProcessTapDescription excluding(std::vector<AudioObjectID> processes, std::string deviceUID,
                                           std::uint32_t stream);
};

// A new random UUID in its standard upper-case text form (8-4-4-4-12 hexadecimal digits).
inline std::string makeAudioUUID() { return Uuid::random().text(); }

}  // namespace tonlark
