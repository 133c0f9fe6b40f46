#pragma once

// The description of a simulated audio world: its devices and its processes, with the sound
// each process plays. SimulatedAudioSystem is built from one; the scenario loader reads one
// from JSON.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioTypes.h"

namespace tonlark {

struct AudioStreamSpec {
    std::uint32_t channels = 2;
    BufferLayout layout = BufferLayout::interleaved;
};

// A volume control on one element of a device's output (0 = the whole device, 1.. = channels).
struct AudioVolumeSpec {
    std::uint32_t element = 0;
    bool settable = true;
    float value = 1.0f;
};

struct AudioDeviceSpec {
    std::string uid;
    std::string name;
    double sampleRate = 48000;
    std::vector<AudioStreamSpec> outputStreams{AudioStreamSpec{}};
    std::vector<AudioStreamSpec> inputStreams;
    std::vector<AudioVolumeSpec> volumes{AudioVolumeSpec{}};
    bool isDefault = false;  // the system's default output at start
};

// What a process plays. Levels are peak levels in dBFS; a pattern switches the sound on and off
// (the process stops and starts its output), starting `offset` seconds into the first period.
struct SoundSpec {
    enum class Kind { silence, tone, noise, file };
    struct Pattern {
        double on = 1;
        double off = 0;
        double offset = 0;
    };

    Kind kind = Kind::tone;
    double frequency = 440;  // tone, Hz
    double levelDB = -12;    // peak level of tone and noise; gain applied to a file
    double pan = 0;          // -1 left ... +1 right
    std::string file;        // WAV file (PCM 16, 24 or 32 bit, or 32-bit float; mono or stereo)
    bool loop = true;        // file: start again at its end, else fall silent
    std::optional<Pattern> pattern;
    std::uint32_t seed = 1;  // noise
};

// One process of the machine. The audio system gives every process with hasAudioObject a
// process object; the other fields describe the process for the process table and the list
// of running applications. The control group is a path as the service manager keeps it
// (".../app.slice/app-gnome-firefox\\x2desr-1502.scope"); a process with a Flatpak id runs in
// that application's sandbox, as the instance given.
struct AudioProcessSpec {
    std::int32_t pid = 0;
    std::int32_t parentPid = 1;
    std::string executablePath;
    std::uint64_t startTime = 0;          // microseconds since 1970, 0 when unknown
    std::string controlGroup;             // empty: the group cannot be read
    std::string flatpakID;                // empty: outside a sandbox
    std::string flatpakInstance;
    // What the audio system reports as the process's application (absent: no string); for an
    // application the user sees, its identity (a desktop entry's id, a Flatpak id).
    std::optional<std::string> bundleID;
    bool bundleIDReadFails = false;       // reading the bundle id fails
    std::string localizedName;            // the running application's name, empty when none
    std::string activationPolicy;         // "regular", "accessory", "prohibited" or empty
    std::string iconName;                 // its icon in the icon theme; empty: the one of its identity
    std::string mediaRole;                // what its streams play: "event" for event sounds, or empty
    bool hasAudioObject = true;
    bool isSelf = false;                        // this program's own process
    std::vector<std::string> outputDeviceUIDs;  // empty: the system's default output
    SoundSpec sound;
};

// How IO cycles come, as real servers deliver them. A choice left unset is on when cycles run in
// real time and off when the caller runs them (advance), which keeps that mode deterministic.
struct AudioCycleSpec {
    // The frame count changes from cycle to cycle, within the devices' buffer-size range:
    // minimumFrames (0: half of framesPerCycle) to framesPerCycle.
    std::optional<bool> varyingFrames;
    std::uint32_t minimumFrames = 0;
    // Now and then a device's IO procedures miss a cycle (as under load), and in real time a
    // cycle thread that fell behind skips the cycles it missed instead of catching up.
    std::optional<bool> missedCycles;
    // The input was captured a buffer before now and the output plays after it, instead of
    // all three timestamps being equal.
    std::optional<bool> distinctTimestamps;
    // Each device's IO procedures run on a thread of their own, at the same time as those of
    // other devices (real time only).
    std::optional<bool> deviceThreads;
    std::uint32_t seed = 1;  // of the varying frame counts and the missed cycles
};

struct AudioScenario {
    double sampleRate = 48000;  // the rate generators run at and cycles are timed by
    std::uint32_t framesPerCycle = 512;  // the most frames a cycle has
    AudioCycleSpec cycles;
    BufferLayout aggregateLayout = BufferLayout::interleaved;  // of new aggregate devices' streams
    std::vector<AudioDeviceSpec> devices;
    std::vector<AudioProcessSpec> processes;
    // Adds this program's own process (its real pid, bundle id ownBundleID) unless a process
    // above is marked isSelf.
    bool addSelfProcess = true;
    std::string ownBundleID = "com.brantel.Tonlark";
};

}  // namespace tonlark
