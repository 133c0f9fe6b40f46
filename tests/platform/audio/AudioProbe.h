/*
 * Reads typed properties from an AudioSystem and supplies an IO procedure that scales input into
 * output while recording what each cycle looked like. The scalar, string and format readers return
 * nothing when the read fails, so a test can tell a failure from a zero value. The IO procedure
 * gets its gain from a PassThrough passed as client data and leaves its measurements there in
 * atomics, which a test can read while audio runs.
 */
#pragma once

// Small helpers for tests that talk to an AudioSystem: typed property reads and an IO procedure
// that copies its input to its output with a gain.

#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"

namespace tonlark::testing {

// Asks for the size first and then for the data. A failed call and an empty list both give an
// empty vector, so callers cannot tell them apart.
inline std::vector<AudioObjectID> readIDs(AudioSystem& audio, AudioObjectID object, std::uint32_t selector,
                                          std::uint32_t scope = AudioScope::global) {
    std::uint32_t size = 0;
    if (audio.getPropertyDataSize(object, {selector, scope}, size) != 0) return {};
    // Sizes are in bytes and an id takes 4, so a size of 12 makes room for 3 ids.
    std::vector<AudioObjectID> ids(size / 4);
    std::uint32_t io = size;
    if (size == 0 || audio.getPropertyData(object, {selector, scope}, io, ids.data()) != 0) return {};
    // The read updates io to the bytes it delivered, which can be fewer than were asked for. With
    // room for 12 bytes and 8 delivered, the list is cut to 2 ids, so no unfilled zeros remain at
    // its end.
    ids.resize(io / 4);
    return ids;
}

inline std::optional<std::uint32_t> readU32(AudioSystem& audio, AudioObjectID object,
                                            std::uint32_t selector) {
    // The size tells the call how much room value has, so it must match the 4-byte type.
    std::uint32_t value = 0, size = 4;
    if (audio.getPropertyData(object, {selector}, size, &value) != 0) return std::nullopt;
    return value;
}

inline std::optional<double> readF64(AudioSystem& audio, AudioObjectID object, std::uint32_t selector) {
    double value = 0;
    std::uint32_t size = 8;
    if (audio.getPropertyData(object, {selector}, size, &value) != 0) return std::nullopt;
    return value;
}

// The string, "<null>" for a null reference, nothing when the read fails.
inline std::optional<std::string> readString(AudioSystem& audio, AudioObjectID object,
                                             std::uint32_t selector) {
    AudioStringRef ref = nullptr;
    std::uint32_t size = sizeof ref;
    if (audio.getPropertyData(object, {selector}, size, &ref) != 0) return std::nullopt;
    AudioStringHolder held(ref);
    return held ? held->value() : std::string("<null>");
}

inline std::optional<AudioStreamDescription> readFormat(
    AudioSystem& audio, AudioObjectID object, std::uint32_t selector = AudioSelector::virtualFormat) {
    AudioStreamDescription f;
    std::uint32_t size = sizeof f;
    if (audio.getPropertyData(object, {selector}, size, &f) != 0) return std::nullopt;
    return f;
}

// Client data of passThroughIOProc.
struct PassThrough {
    // This is a plain float, so changing it while the procedure runs on another thread would be a
    // data race.
    float gain = 1.0f;
    std::atomic<std::uint64_t> calls{0};
    std::atomic<float> inputPeak{0};  // largest |input sample| of the last cycle
    std::atomic<std::uint32_t> inputBuffers{0};
    // Stays 0 when a cycle has no input buffer.
    std::atomic<std::uint32_t> inputChannelsFirst{0};
    std::atomic<std::uint32_t> outputBuffers{0};
};

// Copies input buffer i into output buffer i (where their shapes match) times the gain.
inline std::int32_t passThroughIOProc(AudioObjectID, const AudioTimeStamp*, const AudioBufferList* in,
                                      const AudioTimeStamp*, AudioBufferList* out, const AudioTimeStamp*,
                                      void* client) {
    // The client pointer is used without a check, so the procedure must be registered with a live
    // PassThrough.
    auto* p = static_cast<PassThrough*>(client);
    float peak = 0;
    for (std::uint32_t b = 0; b < in->numberBuffers; ++b) {
        const auto& buffer = in->buffers[b];
        const float* s = static_cast<const float*>(buffer.data);
        // The peak is taken before the gain and over all input buffers, including those the copy
        // below leaves out. Samples are 4-byte floats, so 16 bytes hold 4 of them.
        for (std::uint32_t i = 0; i < buffer.dataByteSize / 4; ++i) peak = std::max(peak, std::fabs(s[i]));
    }
    for (std::uint32_t b = 0; b < out->numberBuffers && b < in->numberBuffers; ++b) {
        auto& o = out->buffers[b];
        const auto& i = in->buffers[b];
        // Buffers of different byte sizes are not copied, and that output buffer keeps what it
        // held before the call.
        if (o.dataByteSize != i.dataByteSize) continue;
        const float* s = static_cast<const float*>(i.data);
        float* d = static_cast<float*>(o.data);
        for (std::uint32_t k = 0; k < o.dataByteSize / 4; ++k) d[k] = s[k] * p->gain;
    }
    p->inputPeak.store(peak);
    p->inputBuffers.store(in->numberBuffers);
    p->inputChannelsFirst.store(in->numberBuffers ? in->buffers[0].numberChannels : 0);
    p->outputBuffers.store(out->numberBuffers);
    // The count goes up last, so a reader that sees the new count also sees measurements at least
    // as recent as that cycle.
    p->calls.fetch_add(1);
    return 0;
}

}  // namespace tonlark::testing
