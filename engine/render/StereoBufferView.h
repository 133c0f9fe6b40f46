#pragma once

#include <cstdint>

#include "engine/render/AudioBufferList.h"

namespace tonlark {

// A buffer list seen as a stereo pair: frame i is left[i * stride] and right[i * stride].
struct StereoBufferView {
    float* left = nullptr;
    float* right = nullptr;
    std::uint32_t frames = 0;
    std::uint32_t stride = 0;  // 1 for two mono buffers, 2 for one interleaved buffer
};

// Views `list` as stereo. Accepts two one-channel buffers with data, of equal byte size that is a
// multiple of 4 (stride 1), or one two-channel buffer with data whose byte size is a multiple of 8
// (stride 2). Anything else, a byte size of 0, or a null list is unusable: returns false and
// leaves `view` cleared. Real-time safe.
bool viewStereoBuffers(const AudioBufferList* list, StereoBufferView& view);

// As `viewStereoBuffers`, but a byte size of 0 is usable and gives 0 frames.
bool viewStereoBuffersAllowingEmpty(const AudioBufferList* list, StereoBufferView& view);

}  // namespace tonlark
