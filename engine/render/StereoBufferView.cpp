/*
 * Maps the two accepted buffer layouts onto one pointer-and-stride form without copying samples.
 * Both public functions forward to the same checker and differ only in whether zero bytes pass.
 */
#include "engine/render/StereoBufferView.h"

namespace tonlark {
namespace {

bool view(const AudioBufferList* list, StereoBufferView& out, bool allowEmpty) {
    out = {};
    if (list == nullptr || list->buffers == nullptr) return false;
    const AudioBuffer* b = list->buffers;
    if (list->numberBuffers == 2) {
        const AudioBuffer& l = b[0];
        const AudioBuffer& r = b[1];
        // Null data is refused even when the byte size is 0 and empty buffers are allowed.
        if (l.numberChannels != 1 || r.numberChannels != 1 || l.data == nullptr || r.data == nullptr) {
            return false;
        }
        if (l.dataByteSize != r.dataByteSize || l.dataByteSize % 4 != 0) return false;
        if (l.dataByteSize == 0 && !allowEmpty) return false;
        // Four bytes per float: two buffers of 2,048 bytes give 512 frames.
        out = {static_cast<float*>(l.data), static_cast<float*>(r.data), l.dataByteSize / 4, 1};
        return true;
    }
    if (list->numberBuffers == 1) {
        const AudioBuffer& s = b[0];
        if (s.numberChannels != 2 || s.data == nullptr || s.dataByteSize % 8 != 0) return false;
        if (s.dataByteSize == 0 && !allowEmpty) return false;
        float* data = static_cast<float*>(s.data);
        // Right starts one float after left, so frame 3 is data[6] and data[7]; 4,096 bytes give
        // 512 frames.
        out = {data, data + 1, s.dataByteSize / 8, 2};
        return true;
    }
    return false;
}

}  // namespace

bool viewStereoBuffers(const AudioBufferList* list, StereoBufferView& out) { return view(list, out, false); }

bool viewStereoBuffersAllowingEmpty(const AudioBufferList* list, StereoBufferView& out) {
    return view(list, out, true);
}

}  // namespace tonlark
