#pragma once

#include <cstdint>

namespace tonlark {

// The buffers the audio system hands to an IO procedure, as plain records.
//
// An `AudioBufferList` names `numberBuffers` consecutive `AudioBuffer`s starting at `buffers`.
// Each buffer holds `dataByteSize` bytes of 32-bit float samples at `data`, with
// `numberChannels` channels interleaved frame by frame. The render path accepts exactly two
// layouts of a stereo signal (see `viewStereoBuffers`):
//   - one buffer with two channels: L0 R0 L1 R1 ... (dataByteSize = frames * 8);
//   - two buffers with one channel each: the left samples, then the right samples in the second
//     buffer (dataByteSize = frames * 4 in each).
// The list does not own its buffers or their data; whoever calls the IO procedure keeps both
// alive for the duration of the call.
using AudioObjectID = std::uint32_t;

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
// the host clock in nanoseconds. The IO procedures of this module do not read it.
struct AudioTimeStamp {
    double sampleTime = 0;
    std::uint64_t hostTime = 0;
};

// An IO procedure: called once per IO cycle on the device's real-time thread with the device,
// the current time, the input buffers and when they were captured, the output buffers to fill
// and when they will be played, and the client data given when the procedure was installed.
// Returns 0 for success.
using AudioDeviceIOProc = std::int32_t (*)(AudioObjectID device, const AudioTimeStamp* now,
                                           const AudioBufferList* inputData, const AudioTimeStamp* inputTime,
                                           AudioBufferList* outputData, const AudioTimeStamp* outputTime,
                                           void* clientData);

}  // namespace tonlark
