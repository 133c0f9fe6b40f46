#pragma once

// The plain value types of the audio system: object ids, statuses, property addresses and stream
// descriptions. The buffers and the IO procedure signature are in AudioBufferList.h. Standard
// library only.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/audio/AudioBufferList.h"
#include "platform/text/FourCharCode.h"

namespace tonlark {

// The result of an audio-system call: 0 for success, otherwise a four-character code or a small
// negative number.
using AudioStatus = std::int32_t;


// The four characters of a code, or its decimal value when they are not all printable.
std::string fourCharText(std::uint32_t code);

inline constexpr AudioObjectID kAudioSystemObject = 1;
inline constexpr AudioObjectID kAudioNoObject = 0;
inline constexpr std::uint32_t kAudioElementMain = 0;

namespace AudioScope {
inline constexpr std::uint32_t global = fourCharCode("glob");
inline constexpr std::uint32_t output = fourCharCode("outp");
inline constexpr std::uint32_t input = fourCharCode("inpt");
}  // namespace AudioScope

namespace AudioSelector {
// system
inline constexpr std::uint32_t processObjectList = fourCharCode("prs#");
inline constexpr std::uint32_t devices = fourCharCode("dev#");
inline constexpr std::uint32_t defaultOutputDevice = fourCharCode("dOut");
// Whether the audio server answers (an AudioServerState, 32 bits); listeners hear each change.
inline constexpr std::uint32_t serverState = fourCharCode("srvs");
// any object
inline constexpr std::uint32_t name = fourCharCode("lnam");
// devices
inline constexpr std::uint32_t streams = fourCharCode("stm#");
inline constexpr std::uint32_t deviceUID = fourCharCode("uid ");
inline constexpr std::uint32_t nominalSampleRate = fourCharCode("nsrt");
inline constexpr std::uint32_t volumeScalar = fourCharCode("volm");
inline constexpr std::uint32_t isAlive = fourCharCode("livn");
inline constexpr std::uint32_t isRunning = fourCharCode("goin");
// streams
inline constexpr std::uint32_t virtualFormat = fourCharCode("sfmt");
// process objects
inline constexpr std::uint32_t processPID = fourCharCode("ppid");
inline constexpr std::uint32_t processIsRunningOutput = fourCharCode("piro");
inline constexpr std::uint32_t processBundleID = fourCharCode("pbid");
inline constexpr std::uint32_t processDevices = fourCharCode("pdv#");
// 1 when every stream the process plays is an event sound (a desktop notification, a click, a
// bell: media role "event"), else 0.
inline constexpr std::uint32_t processPlaysOnlyEventSounds = fourCharCode("pevt");
// process taps
inline constexpr std::uint32_t tapFormat = fourCharCode("tfmt");
inline constexpr std::uint32_t tapUID = fourCharCode("tuid");
}  // namespace AudioSelector

// What serverState reads. While the server is stopped, every object of it is gone; when it is
// back, its devices and processes are there again as new objects.
enum class AudioServerState : std::uint32_t {
    answering = 0,
    stopped = 1,       // gone; the audio system reconnects by itself when it is back
    notAnswering = 2,  // connected, but it has not answered for a while
};

namespace AudioStatusCode {
inline constexpr AudioStatus ok = 0;
inline constexpr AudioStatus unspecified = static_cast<AudioStatus>(fourCharCode("what"));
inline constexpr AudioStatus unknownProperty = static_cast<AudioStatus>(fourCharCode("who?"));
inline constexpr AudioStatus badPropertySize = static_cast<AudioStatus>(fourCharCode("!siz"));
inline constexpr AudioStatus illegalOperation = static_cast<AudioStatus>(fourCharCode("nope"));
inline constexpr AudioStatus badObject = static_cast<AudioStatus>(fourCharCode("!obj"));
inline constexpr AudioStatus badDevice = static_cast<AudioStatus>(fourCharCode("!dev"));
inline constexpr AudioStatus badStream = static_cast<AudioStatus>(fourCharCode("!str"));
inline constexpr AudioStatus unsupportedOperation = static_cast<AudioStatus>(fourCharCode("unop"));
inline constexpr AudioStatus notRunning = static_cast<AudioStatus>(fourCharCode("stop"));
inline constexpr AudioStatus unsupportedFormat = static_cast<AudioStatus>(fourCharCode("!dat"));
inline constexpr AudioStatus permissions = static_cast<AudioStatus>(fourCharCode("!hog"));
}  // namespace AudioStatusCode

struct AudioPropertyAddress {
    std::uint32_t selector = 0;
    std::uint32_t scope = AudioScope::global;
    std::uint32_t element = kAudioElementMain;

    friend bool operator==(const AudioPropertyAddress&, const AudioPropertyAddress&) = default;
};

namespace AudioFormat {
inline constexpr std::uint32_t linearPCM = fourCharCode("lpcm");
inline constexpr std::uint32_t flagFloat = 1;
inline constexpr std::uint32_t flagBigEndian = 2;
inline constexpr std::uint32_t flagSignedInteger = 4;
inline constexpr std::uint32_t flagPacked = 8;
inline constexpr std::uint32_t flagAlignedHigh = 16;
inline constexpr std::uint32_t flagNonInterleaved = 32;
}  // namespace AudioFormat

// The 40-byte description of a stream's samples.
struct AudioStreamDescription {
    double sampleRate = 0;
    std::uint32_t formatID = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t reserved = 0;

    // Packed native-endian 32-bit float samples, interleaved or one buffer per channel.
    static AudioStreamDescription float32(double rate, std::uint32_t channels, bool interleaved);

    friend bool operator==(const AudioStreamDescription&, const AudioStreamDescription&) = default;
};
static_assert(sizeof(AudioStreamDescription) == 40);

// How a stream's channels are laid out in an IO cycle's buffers (see AudioBufferList.h).
enum class BufferLayout {
    interleaved,  // one buffer holding every channel, frame after frame
    separate,     // one buffer per channel
};

// Names one IO procedure registered on a device; 0 names none.
enum class AudioDeviceIOProcID : std::uint32_t {};

}  // namespace tonlark
