/*
 * Backs an AudioBufferList with float vectors it owns, as one interleaved buffer or two mono ones,
 * so that callers address samples by frame whatever the layout. The constructor picks the layout
 * once and links list to buffers to vectors; left() and right() repeat that choice on each access.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/AudioBufferList.h"

namespace tonlark::test {

// A stereo buffer list in either layout the render path accepts, with sample access by frame.
class StereoBuffers {
public:
    StereoBuffers(std::uint32_t frames, bool interleaved) : frames_(frames), interleaved_(interleaved) {
        if (interleaved) {
            first_.assign(std::size_t{frames} * 2, 0.0f);
            // Two 4-byte floats make 8 bytes a frame: 256 frames give 512 floats and 2048 bytes.
            buffers_[0] = {2, frames * 8, first_.data()};
            list_ = {1, buffers_};
        } else {
            first_.assign(frames, 0.0f);
            second_.assign(frames, 0.0f);
            buffers_[0] = {1, frames * 4, first_.data()};
            buffers_[1] = {1, frames * 4, second_.data()};
            list_ = {2, buffers_};
        }
    }
    // The list points into this object, so a copy's list would still point at the source's
    // buffers.
    StereoBuffers(const StereoBuffers&) = delete;
    StereoBuffers& operator=(const StereoBuffers&) = delete;

    // The index is not checked and must be below frames(); interleaved frame 3 sits at 6 and 7.
    float& left(std::uint32_t i) { return interleaved_ ? first_[2 * i] : first_[i]; }
    float& right(std::uint32_t i) { return interleaved_ ? first_[2 * i + 1] : second_[i]; }
    void fill(float l, float r) {
        for (std::uint32_t i = 0; i < frames_; ++i) left(i) = l, right(i) = r;
    }
    std::uint32_t frames() const { return frames_; }
    AudioBufferList* list() { return &list_; }
    AudioBuffer* buffers() { return buffers_; }

private:
    std::uint32_t frames_;
    bool interleaved_;
    std::vector<float> first_, second_;
    AudioBuffer buffers_[2] = {};
    AudioBufferList list_;
};

}  // namespace tonlark::test
