#pragma once

#include <atomic>
#include <cstdint>

namespace tonlark {

// The single-producer, single-consumer ring that carries a meter's tapped audio, mixed to mono,
// from the IO thread (the only producer, `pushAnalysis`) to the main thread (the only consumer,
// `readAnalysis`). Indices are free-running counts; slot i holds sample index i modulo `capacity`.
// Each side owns its index, publishes it with a release store and reads the other's with an
// acquire load. `generation` moves on every enable and disable, so a producer pass that overlaps
// either discards its samples instead of publishing an index the consumer has just reset.
// Created zeroed by `enableAnalysis` and freed by `meterFree`.
struct AnalysisRing {
    static constexpr std::uint32_t capacity = 65'536;

    std::atomic<std::uint32_t> writeIndex{0};  // samples written (producer)
    std::atomic<std::uint32_t> readIndex{0};   // samples consumed (consumer)
    std::atomic<std::uint32_t> active{0};      // 1 while the producer may write
    std::atomic<std::uint32_t> overflowed{0};  // samples were dropped or a layout was unusable
    std::atomic<std::uint32_t> generation{0};  // incremented on every enable and disable
    float samples[capacity] = {};
};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

}  // namespace tonlark
