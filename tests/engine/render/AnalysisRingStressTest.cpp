// The analysis ring under a real producer thread: the IO procedure pushes a counting signal while
// the consumer drains, re-enables and falls behind. Runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/render/MeterState.h"
#include "engine/render/StereoBuffers.h"

namespace tonlark {
namespace {

TEST(AnalysisRingStress, OneProducerAndOneConsumerKeepOrderAcrossEnablesAndOverflows) {
    MeterState* meter = meterCreate();
    ASSERT_TRUE(enableAnalysis(meter));

    constexpr std::uint32_t kFrames = 256;
    constexpr std::uint32_t kBuffers = 12'000;  // about 3 million samples, exact as floats
    std::atomic<bool> done{false};
    // The producer may run at most 8 buffers ahead of each consumer tick, so that both sides
    // interleave however the threads are scheduled.
    std::atomic<std::uint64_t> ticks{1};
    std::thread producer([&] {
        test::StereoBuffers buffers(kFrames, true);
        float next = 1;
        for (std::uint32_t b = 0; b < kBuffers; ++b) {
            for (std::uint32_t i = 0; i < kFrames; ++i) buffers.left(i) = buffers.right(i) = next++;
            while (b > ticks.load(std::memory_order_acquire) * 8) std::this_thread::yield();
            meterIOProc(1, nullptr, buffers.list(), nullptr, nullptr, nullptr, meter);
        }
        done.store(true, std::memory_order_release);
    });

    std::vector<float> scratch(32'768);
    float last = 0;
    bool mayJump = true;  // after an enable or an overflow, the next sample need not follow the last one
    std::uint64_t received = 0, jumps = 0, overflows = 0, reenables = 0, calls = 0, round = 0;
    bool outOfOrder = false, notContiguous = false;
    while (!done.load(std::memory_order_acquire)) {
        ++round;
        ticks.fetch_add(1, std::memory_order_release);
        if (round % 97 == 0) {
            // Fall behind: let the producer go on without reading until the ring overflows.
            AnalysisRing* ring = meter->ring.load(std::memory_order_acquire);
            while (ring->overflowed.load(std::memory_order_acquire) == 0 && !done.load(std::memory_order_acquire)) {
                ticks.fetch_add(1, std::memory_order_release);
                std::this_thread::yield();
            }
        }
        if (round % 31 == 0) {
            if (round % 2 == 0) disableAnalysis(meter);
            ASSERT_TRUE(enableAnalysis(meter));
            mayJump = true;
            ++reenables;
        }
        bool overflowed = false;
        const std::uint32_t n = readAnalysis(meter, scratch.data(), static_cast<std::uint32_t>(scratch.size()),
                                             overflowed);
        if (overflowed) {
            ++overflows;
            mayJump = true;
            EXPECT_EQ(n, 0u);
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            const float v = scratch[i];
            if (v <= last) outOfOrder = true;
            if (v != last + 1) {
                if (!mayJump) notContiguous = true;
                ++jumps;
            }
            mayJump = false;
            last = v;
        }
        received += n;
        calls += readMeterCallCount(meter);
        (void)readMeterPeak(meter);
        std::this_thread::yield();
    }
    producer.join();
    calls += readMeterCallCount(meter);
    EXPECT_FALSE(outOfOrder);
    EXPECT_FALSE(notContiguous);
    EXPECT_EQ(calls, kBuffers);
    EXPECT_GT(received, 0u);
    EXPECT_GT(reenables, 0u);
    EXPECT_GT(overflows, 0u);
    RecordProperty("received", static_cast<int>(received));
    RecordProperty("jumps", static_cast<int>(jumps));
    RecordProperty("overflows", static_cast<int>(overflows));
    meterFree(meter);
}

}  // namespace
}  // namespace tonlark
