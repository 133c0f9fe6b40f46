#pragma once

#include <atomic>
#include <cstdint>

#include "engine/render/AnalysisRing.h"
#include "engine/render/AudioBufferList.h"

namespace tonlark {

// The real-time record of a level meter. The IO thread raises `peakWord` and counts calls; the
// main thread takes both with atomic read-and-reset. `ring` is null until analysis is first
// enabled, then published with a release store.
struct MeterState {
    std::atomic<std::uint32_t> peakWord{0};   // highest finite |sample| since the last read, <= 1, millionths
    std::atomic<std::uint32_t> callCount{0};  // IO procedure calls since the last read
    std::atomic<AnalysisRing*> ring{nullptr};
};

static_assert(std::atomic<AnalysisRing*>::is_always_lock_free);

// Main thread. Null when the allocation fails.
MeterState* meterCreate();
// Zeroes and frees the ring, if any, then the meter. Only once the IO procedure can no longer run.
void meterFree(MeterState* meter);

// Main thread: take and reset.
float readMeterPeak(MeterState* meter);
std::uint32_t readMeterCallCount(MeterState* meter);

// IO thread: raises the peak word to the largest finite |sample| among `count` samples (capped at 1).
void updatePeak(MeterState* meter, const float* samples, std::uint32_t count);
// IO thread: raises the peak word to `largest` (capped at 1), the largest finite |sample| of one
// buffer that the caller has measured itself; `updatePeak` is this after measuring.
void raisePeak(MeterState* meter, float largest);

// The IO procedure of a metering session; client data is a `MeterState`. Counts the call, feeds
// the analysis ring and meters every input buffer. Never touches the output. Returns 0.
std::int32_t meterIOProc(AudioObjectID device, const AudioTimeStamp* now, const AudioBufferList* inputData,
                         const AudioTimeStamp* inputTime, AudioBufferList* outputData,
                         const AudioTimeStamp* outputTime, void* clientData);

// IO thread, the ring's only producer: appends the list's frames, mixed to mono, while the ring is
// active. A full ring or an unusable layout sets `overflowed`.
void pushAnalysis(MeterState* meter, const AudioBufferList* list);

// Main thread, the ring's only consumer.
// Allocates the ring on first use (false when that fails), discards what is pending and lets the
// producer write.
bool enableAnalysis(MeterState* meter);
// Stops the producer; the ring stays allocated.
void disableAnalysis(MeterState* meter);
// Copies at most `maximum` pending samples into `destination` and returns their count. Without an
// active ring returns 0 and leaves `overflowed` untouched. After an overflow sets `overflowed`,
// empties the ring and returns 0.
std::uint32_t readAnalysis(MeterState* meter, float* destination, std::uint32_t maximum, bool& overflowed);

}  // namespace tonlark
