#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audio/AudioTypes.h"

namespace tonlark {

// One IO cycle of an aggregate device's filter, on the data thread: the filter's port buffers
// (one channel each) handed to the IO procedure as two input and, when the device plays, two
// output buffers. Takes no lock, allocates nothing and calls nothing that blocks.
struct PipeWireCycle final {
    // The largest cycle the server runs (its quantum limit); longer cycles are played as silence.
    static constexpr std::uint32_t maxFrames = 8192;

    AudioObjectID device = kAudioNoObject;
    AudioDeviceIOProc proc = nullptr;
    void* clientData = nullptr;
    bool plays = false;
    // Set while the procedure may run; cleared (and a cycle in flight waited for) to stop it.
    std::atomic<bool> running{false};
    std::vector<float> silence = std::vector<float>(maxFrames, 0.0f);  // stands for an input without a buffer
    std::vector<float> discard = std::vector<float>(2 * maxFrames, 0.0f);  // for an output without one
    double sampleTime = 0;
    // Whether the procedure's output is played (a control session is silent until the output no
    // longer plays what it renders), and whether any input has reached it since it started.
    std::atomic<bool> audible{true};
    std::atomic<bool> heard{false};
    // The node that drives the graph the filter runs in, as of the last cycle.
    std::atomic<std::uint32_t> driver{0xffffffffu};

    // `in` and `out` are the ports' buffers of `frames` samples, null where a port has none.
    void run(float* const in[2], float* const out[2], std::uint32_t frames, std::uint64_t hostTime) {
        if (!running.load(std::memory_order_acquire) || proc == nullptr || frames == 0 || frames > maxFrames) {
            for (int c = 0; c < 2; ++c)
                if (out[c]) std::memset(out[c], 0, sizeof(float) * frames);
            return;
        }
        if (in[0] || in[1]) heard.store(true, std::memory_order_relaxed);
        AudioBuffer inputs[2], outputs[2];
        for (int c = 0; c < 2; ++c) {
            inputs[c] = {1, frames * 4, in[c] ? in[c] : silence.data()};
            outputs[c] = {1, frames * 4, out[c] ? out[c] : discard.data() + c * maxFrames};
        }
        const AudioBufferList inputList{2, inputs};
        AudioBufferList outputList{plays ? 2u : 0u, outputs};
        AudioTimeStamp now;
        now.sampleTime = sampleTime;
        now.hostTime = hostTime;
        proc(device, &now, &inputList, &now, &outputList, &now, clientData);
        if (plays && !audible.load(std::memory_order_acquire))
            for (int c = 0; c < 2; ++c)
                if (out[c]) std::memset(out[c], 0, sizeof(float) * frames);
        sampleTime += frames;
    }
};

}  // namespace tonlark
