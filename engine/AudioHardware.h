#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/AudioFailure.h"
#include "platform/audio/AudioSystem.h"

namespace tonlark {

// The small readers through which the engine reads the audio hardware. They keep no state and
// cache nothing: every call asks the audio system again. Each either returns a value or throws
// an AudioFailure (never requiring a restart); none retries. Any thread.
class AudioHardware final {
public:
    // The status put into format failures ('!dat').
    static constexpr std::int32_t unsupportedFormatStatus = 560226676;

    explicit AudioHardware(AudioSystem& system) : system_(&system) {}

    AudioSystem& system() const { return *system_; }

    // The list of object ids at (selector, scope, main element), in the audio system's order.
    // "List audio objects" when the size query fails, "Read audio objects" when the read does.
    std::vector<AudioObjectID> readAudioObjectIDs(AudioObjectID object, std::uint32_t selector,
                                                  std::uint32_t scope) const;
    // A string property of the global scope. "Read audio name" on failure, "Read empty audio
    // name" (-1) for a null string.
    std::string readStringProperty(AudioObjectID object, std::uint32_t selector) const;
    // A 32-bit property of the global scope. "Read audio property" on failure.
    std::uint32_t readUInt32Property(AudioObjectID object, std::uint32_t selector) const;
    // "Read output sample rate" on failure.
    double readNominalSampleRate(AudioObjectID device) const;
    // Every stream of the device's scope must be packed native-endian 32-bit linear PCM floats at
    // exactly `rate`, one frame per packet, and together they must carry exactly two channels.
    void checkStereoFloatStreams(AudioObjectID device, std::uint32_t scope, double rate) const;
    // Every process must play to `device` and to nothing else.
    void checkProcessOutput(const std::vector<AudioObjectID>& processes, AudioObjectID device) const;

    // The executable path of a process, as UTF-8 (invalid sequences become U+FFFD); nothing when
    // the process has exited or cannot be inspected. Never fails.
    static std::optional<std::string> processPath(std::int32_t pid);

private:
    AudioSystem* system_;
};

}  // namespace tonlark
