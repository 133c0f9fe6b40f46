#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/audio/AudioScenario.h"

namespace tonlark {

// A scenario that could not be read; the message names the file and the offending entry.
class AudioScenarioError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a scenario from JSON text. Keys are the field names of AudioScenario, AudioDeviceSpec,
// AudioStreamSpec, AudioVolumeSpec, AudioProcessSpec and SoundSpec; every key is optional and
// takes the field's default; an unknown key, a wrong type or a bad enumeration value is an
// error. Enumerations are strings: layouts "interleaved"/"separate", sound kinds
// "silence"/"tone"/"noise"/"file". A device's "volumes" may also be "settable", "fixed" or
// "none" (one volume on the main element, or none at all). Sound files are resolved against
// `baseDirectory`. The keys of older scenarios' application bundles (a process's "bundlePath",
// which makes it an application, and the list "bundles") are still read.
AudioScenario parseAudioScenario(std::string_view json, const std::filesystem::path& baseDirectory = {});

// The largest scenario file read.
inline constexpr std::uint64_t maxAudioScenarioBytes = 16ull << 20;

// Reads a scenario file; its sound files are resolved against the file's folder. Only a
// regular file of at most maxAudioScenarioBytes is read.
AudioScenario loadAudioScenario(const std::filesystem::path& path);

// The world the program starts with on a fresh machine: three outputs (one without a hardware
// volume, one with a microphone and its own rate) and several applications and helpers playing
// in different patterns.
AudioScenario defaultAudioScenario();
std::string_view defaultAudioScenarioJSON();

// The scenario named by the TONLARK_AUDIO_SCENARIO environment variable, or the default one
// when it is unset or empty. A named file that cannot be read is an error.
AudioScenario audioScenarioFromEnvironment();

}  // namespace tonlark
