#pragma once

#include <cstdint>

namespace tonlark {

// An audio object: the system, a device, a stream, a process or a tap. 0 names no object.
using AudioObjectID = std::uint32_t;

// The buffers the audio system hands to an IO procedure, as plain records.
//
// An `AudioBufferList` names `numberBuffers` consecutive `AudioBuffer`s starting at `buffers`.
// Each buffer holds `dataByteSize` bytes of 32-bit float samples at `data`, with
// `numberChannels` channels interleaved frame by frame. A stream whose format is interleaved
// gives one buffer with all its channels; a non-interleaved stream gives one buffer per channel.
// A stereo signal thus arrives in one of two layouts:
//   - one buffer with two channels: L0 R0 L1 R1 ... (dataByteSize = frames * 8);
//   - two buffers with one channel each: the left samples, then the right samples in the second
//     buffer (dataByteSize = frames * 4 in each).
// The list does not own its buffers or their data; whoever calls the IO procedure keeps both
// alive for the duration of the call.
struct AudioBuffer {
    std::uint32_t numberChannels = 0;
    std::uint32_t dataByteSize = 0;
    void* data = nullptr;
};

struct AudioBufferList {
    std::uint32_t numberBuffers = 0;
    AudioBuffer* buffers = nullptr;
};

// When a buffer is (or was, or will be) played: the position in the device's sample stream and
// the host clock in nanoseconds.
struct AudioTimeStamp {
    double sampleTime = 0;
    std::uint64_t hostTime = 0;
};

// An IO procedure: called once per IO cycle on the device's real-time thread with the device,
// the current time, the input buffers and when they were captured, the output buffers to fill
// and when they will be played, and the client data given when the procedure was installed.
// Returns 0 for success; the device ignores the result. It must not block.
using AudioDeviceIOProc = std::int32_t (*)(AudioObjectID device, const AudioTimeStamp* now,
                                           const AudioBufferList* inputData, const AudioTimeStamp* inputTime,
                                           AudioBufferList* outputData, const AudioTimeStamp* outputTime,
                                           void* clientData);

}  // namespace tonlark
