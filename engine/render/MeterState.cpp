/*
 * Measures the peak of tapped audio and, while analysis is enabled, copies it as mono into a ring.
 * meterIOProc counts each call, offers the buffers to pushAnalysis and then raises the peak from
 * every buffer with data. Peak and call count are swapped with zero when read, so each reading
 * covers the time since the one before, while readAnalysis empties the ring in portions. The two
 * sides share only atomics and the ring's samples, and the ring, created by the first
 * enableAnalysis, stays until meterFree.
 */
#include "engine/render/MeterState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "engine/render/StereoBufferView.h"
#include "engine/render/Vec4.h"

namespace tonlark {
namespace {

// Masking stands for the modulo: 65,537 & 65,535 is slot 1. A power of two also divides 2^32, so
// the slots stay in sequence when the 32-bit indices wrap.
constexpr std::uint32_t kSlotMask = AnalysisRing::capacity - 1;
static_assert((AnalysisRing::capacity & kSlotMask) == 0, "the ring's capacity is a power of two");

inline float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

}  // namespace

MeterState* meterCreate() { return new (std::nothrow) MeterState(); }

// Neither the IO procedure nor a reader may still be using the meter, since nothing here waits for
// them. Unread audio is zeroed before its memory is released.
void meterFree(MeterState* meter) {
    if (meter == nullptr) return;
    if (AnalysisRing* ring = meter->ring.load(std::memory_order_acquire)) {
        std::fill(std::begin(ring->samples), std::end(ring->samples), 0.0f);
        delete ring;
    }
    delete meter;
}

float readMeterPeak(MeterState* meter) {
    // Reading and clearing are one atomic step, so a peak raised at the same moment falls into
    // this reading or the next.
    return static_cast<float>(meter->peakWord.exchange(0, std::memory_order_relaxed)) / 1'000'000.0f;
}

std::uint32_t readMeterCallCount(MeterState* meter) {
    return meter->callCount.exchange(0, std::memory_order_relaxed);
}

void updatePeak(MeterState* meter, const float* samples, std::uint32_t count) {
    // Non-finite samples (NaN compares false, infinities exceed FLT_MAX) do not count. The
    // largest of non-negative values is the same in any order, so sixteen lanes share the work.
    using namespace simd;
    const Vec4 largest = splat(FLT_MAX);
    auto finiteMagnitude = [&](Vec4 x) {
        const Vec4 a = abs(x);
        // The comparison yields a mask for each lane, which keeps a finite magnitude and turns any
        // other into 0.
        return floats(bits(a) & (a <= largest));
    };
    auto larger = [](Vec4 m, Vec4 a) { return atLeast(m, a); };  // std::max(m, a)
    Vec4 m0{}, m1{}, m2{}, m3{};
    std::uint32_t i = 0;
    // Of 23 samples, this loop takes 16, the next 4 and the scalar loop the last 3.
    for (; i + 16 <= count; i += 16) {
        m0 = larger(m0, finiteMagnitude(load(samples + i)));
        m1 = larger(m1, finiteMagnitude(load(samples + i + 4)));
        m2 = larger(m2, finiteMagnitude(load(samples + i + 8)));
        m3 = larger(m3, finiteMagnitude(load(samples + i + 12)));
    }
    for (; i + 4 <= count; i += 4) m0 = larger(m0, finiteMagnitude(load(samples + i)));
    m0 = larger(larger(m0, m1), larger(m2, m3));
    float m = std::max(std::max(m0[0], m0[1]), std::max(m0[2], m0[3]));
    for (; i < count; ++i) {
        const float a = std::fabs(samples[i]);
        m = std::max(m, a <= FLT_MAX ? a : 0.0f);
    }
    raisePeak(meter, m);
}

void raisePeak(MeterState* meter, float m) {
    m = std::min(m, 1.0f);
    // The word holds millionths: 0.25 becomes 250,000, and anything from 1.0 up becomes 1,000,000.
    const auto word = static_cast<std::uint32_t>(m * 1'000'000.0f);

    std::uint32_t seen = meter->peakWord.load(std::memory_order_relaxed);
    // Suppose 800,000 was seen and this word is 300,000. If the reader takes the 800,000 in
    // between, the second load finds 0 and stores 300,000, so this block still counts in the next
    // reading.
    if (seen < word) {
        // Only this thread raises the word; a failed swap means the reader has just reset it.
        if (!meter->peakWord.compare_exchange_strong(seen, word, std::memory_order_relaxed)) {
            meter->peakWord.store(word, std::memory_order_relaxed);
        }
    } else if (word != 0 && meter->peakWord.load(std::memory_order_relaxed) == 0) {
        meter->peakWord.store(word, std::memory_order_relaxed);  // reset between the two reads
    }
}

std::int32_t meterIOProc(AudioObjectID, const AudioTimeStamp*, const AudioBufferList* inputData,
                         const AudioTimeStamp*, AudioBufferList*, const AudioTimeStamp*, void* clientData) {
    auto* meter = static_cast<MeterState*>(clientData);
    if (meter == nullptr) return 0;
    meter->callCount.fetch_add(1, std::memory_order_relaxed);
    pushAnalysis(meter, inputData);
    if (inputData != nullptr && inputData->buffers != nullptr) {
        for (std::uint32_t b = 0; b < inputData->numberBuffers; ++b) {
            const AudioBuffer& buffer = inputData->buffers[b];
            if (buffer.data != nullptr) {
                updatePeak(meter, static_cast<const float*>(buffer.data), buffer.dataByteSize / 4);
            }
        }
    }
    return 0;
}

void pushAnalysis(MeterState* meter, const AudioBufferList* list) {
    AnalysisRing* ring = meter->ring.load(std::memory_order_acquire);
    if (ring == nullptr || ring->active.load(std::memory_order_acquire) == 0) return;
    // Taken before any sample is written, for comparison just before publishing.
    const std::uint32_t generation = ring->generation.load(std::memory_order_acquire);

    StereoBufferView view;
    if (!viewStereoBuffersAllowingEmpty(list, view)) {
        // Shares the overflow flag, because to the reader both cases are a gap in the audio.
        ring->overflowed.store(1, std::memory_order_release);
        return;
    }
    std::uint32_t w = ring->writeIndex.load(std::memory_order_relaxed);
    const std::uint32_t r = ring->readIndex.load(std::memory_order_acquire);
    for (std::uint32_t i = 0; i < view.frames; ++i) {
        // Unsigned subtraction survives the wrap: w = 5 and r = 4,294,967,290 give 11 unread
        // samples.
        if (w - r >= AnalysisRing::capacity) {
            ring->overflowed.store(1, std::memory_order_release);
            break;
        }
        const std::size_t at = std::size_t{i} * view.stride;
        // Averaging keeps the mix in range: 1.0 and 0.0 give 0.5. A non-finite sample counts as 0,
        // leaving half of the other channel.
        ring->samples[w & kSlotMask] = 0.5f * (finiteOrZero(view.left[at]) + finiteOrZero(view.right[at]));
        ++w;
    }
    // An enable or disable during this pass has reset the consumer's view: drop what was written.
    if (ring->generation.load(std::memory_order_acquire) == generation) {
        ring->writeIndex.store(w, std::memory_order_release);
    }
}

bool enableAnalysis(MeterState* meter) {
    AnalysisRing* ring = meter->ring.load(std::memory_order_acquire);
    if (ring == nullptr) {
        ring = new (std::nothrow) AnalysisRing();
        if (ring == nullptr) return false;
        meter->ring.store(ring, std::memory_order_release);
    }
    ring->generation.fetch_add(1, std::memory_order_acq_rel);
    // Skips whatever an earlier session left unread. active is set last, so a producer that sees
    // it turn on also sees the new read index.
    ring->readIndex.store(ring->writeIndex.load(std::memory_order_acquire), std::memory_order_release);
    ring->overflowed.store(0, std::memory_order_release);
    ring->active.store(1, std::memory_order_release);
    return true;
}

void disableAnalysis(MeterState* meter) {
    if (AnalysisRing* ring = meter->ring.load(std::memory_order_acquire)) {
        ring->active.store(0, std::memory_order_release);
        ring->generation.fetch_add(1, std::memory_order_acq_rel);
    }
}

std::uint32_t readAnalysis(MeterState* meter, float* destination, std::uint32_t maximum, bool& overflowed) {
    AnalysisRing* ring = meter->ring.load(std::memory_order_acquire);
    // This early return leaves overflowed untouched, so the caller must initialise it.
    if (ring == nullptr || ring->active.load(std::memory_order_acquire) == 0) return 0;

    overflowed = ring->overflowed.exchange(0, std::memory_order_acq_rel) != 0;
    const std::uint32_t w = ring->writeIndex.load(std::memory_order_acquire);
    std::uint32_t r = ring->readIndex.load(std::memory_order_relaxed);
    // The flag does not say where the gap lies, so all unread samples are zeroed and skipped, and
    // the caller gets 0 with overflowed true.
    if (overflowed) {
        for (; r != w; ++r) ring->samples[r & kSlotMask] = 0.0f;
        ring->readIndex.store(w, std::memory_order_release);
        return 0;
    }
    if (destination == nullptr) maximum = 0;
    // With 1,000 unread and a maximum of 512, this call returns 512 and the next finds 488. A null
    // destination consumes nothing.
    const std::uint32_t n = std::min(w - r, maximum);
    for (std::uint32_t i = 0; i < n; ++i) {
        float& slot = ring->samples[(r + i) & kSlotMask];
        destination[i] = slot;
        slot = 0.0f;
    }
    // Published after the slots are copied and zeroed; any earlier, the producer could refill a
    // slot that the loop then clears.
    ring->readIndex.store(r + n, std::memory_order_release);
    return n;
}

}  // namespace tonlark
