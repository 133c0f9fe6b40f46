/*
 * Checks how stereo buffers are viewed, how the meter gathers a peak and a call count, and how the
 * analysis ring hands mono samples from the pushing side to a reader. The peak and the count are
 * taken by reading, which resets them to zero. The ring exists once analysis is enabled; from then
 * on pushes advance its write index and reads advance its read index, while overflows, enabling
 * and disabling discard what is unread. Everything runs on one thread here, so exact indices and
 * flags can be compared.
 */
#include "engine/render/MeterState.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "engine/render/StereoBufferView.h"
#include "engine/render/StereoBuffers.h"

namespace tonlark {
namespace {

using test::StereoBuffers;

struct MeterDeleter {
    void operator()(MeterState* m) const { meterFree(m); }
};
using Meter = std::unique_ptr<MeterState, MeterDeleter>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Sizes are in bytes and samples are four-byte floats. Interleaved, 32 bytes hold 32 / (2 * 4) = 4
// frames with stride 2; two mono buffers of 32 bytes hold 8 frames with stride 1. The 28-byte case
// would be 3.5 frames and the 6-byte case 1.5 samples, so both are refused.
TEST(StereoBufferView, AcceptsExactlyTheTwoStereoLayouts) {
    float a[8] = {}, b[8] = {};
    struct Case {
        const char* name;
        std::vector<AudioBuffer> buffers;
        bool usable;
        std::uint32_t frames, stride;
    } cases[] = {
        {"interleaved", {{2, 32, a}}, true, 4, 2},
        {"two mono", {{1, 32, a}, {1, 32, b}}, true, 8, 1},
        {"one mono", {{1, 32, a}}, false, 0, 0},
        {"interleaved, odd size", {{2, 28, a}}, false, 0, 0},
        {"interleaved, no data", {{2, 32, nullptr}}, false, 0, 0},
        {"interleaved, empty", {{2, 0, a}}, false, 0, 0},
        {"two mono, sizes differ", {{1, 32, a}, {1, 16, b}}, false, 0, 0},
        {"two mono, size not whole samples", {{1, 6, a}, {1, 6, b}}, false, 0, 0},
        {"two mono, one without data", {{1, 32, a}, {1, 32, nullptr}}, false, 0, 0},
        {"two stereo", {{2, 32, a}, {2, 32, b}}, false, 0, 0},
        {"three mono", {{1, 32, a}, {1, 32, b}, {1, 32, a}}, false, 0, 0},
        {"none", {}, false, 0, 0},
    };
    for (auto& c : cases) {
        AudioBufferList list{static_cast<std::uint32_t>(c.buffers.size()), c.buffers.data()};
        StereoBufferView view;
        EXPECT_EQ(viewStereoBuffers(&list, view), c.usable) << c.name;
        // A refused list must leave the new view at zero frames and zero stride, so these checks
        // apply to each row.
        EXPECT_EQ(view.frames, c.frames) << c.name;
        EXPECT_EQ(view.stride, c.stride) << c.name;
    }
    float* data = a;
    AudioBuffer interleaved{2, 32, data};
    AudioBufferList list{1, &interleaved};
    StereoBufferView view;
    ASSERT_TRUE(viewStereoBuffers(&list, view));
    EXPECT_EQ(view.left, a);
    EXPECT_EQ(view.right, a + 1);
    EXPECT_FALSE(viewStereoBuffers(nullptr, view));
    AudioBuffer empty{2, 0, a};
    AudioBufferList emptyList{1, &empty};
    // The same zero-byte buffer that viewStereoBuffers refuses is accepted here, as a view with no
    // frames.
    EXPECT_TRUE(viewStereoBuffersAllowingEmpty(&emptyList, view));
    EXPECT_EQ(view.frames, 0u);
}

TEST(Meter, PeakIsTakenAndResetAndIgnoresNonFiniteSamples) {
    Meter m(meterCreate());
    ASSERT_NE(m, nullptr);
    const float a[] = {0.1f, -0.3f, kNaN, kInf, 0.2f};
    updatePeak(m.get(), a, 5);
    const float b[] = {0.25f};
    updatePeak(m.get(), b, 1);  // lower: the word only rises between reads
    // The peak is the largest magnitude, so -0.3 counts as 0.3, and NaN and infinity are passed
    // over.
    EXPECT_FLOAT_EQ(readMeterPeak(m.get()), 0.3f);
    EXPECT_EQ(readMeterPeak(m.get()), 0.0f);
    const float loud[] = {-1.7f};
    updatePeak(m.get(), loud, 1);
    // A magnitude of 1.7 is capped at 1.
    EXPECT_EQ(readMeterPeak(m.get()), 1.0f);
    const float none[] = {kNaN, -kInf};
    updatePeak(m.get(), none, 2);
    EXPECT_EQ(readMeterPeak(m.get()), 0.0f);
}

TEST(Meter, IOProcCountsCallsMetersInputAndLeavesOutputAlone) {
    Meter m(meterCreate());
    // With false, each channel has its own buffer, which lets the test take away the right
    // channel's data alone further down.
    StereoBuffers in(64, false), out(64, true);
    in.fill(0.5f, -0.75f);
    out.fill(0.125f, 0.125f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(meterIOProc(1, nullptr, in.list(), nullptr, out.list(), nullptr, m.get()), 0);
    EXPECT_EQ(readMeterCallCount(m.get()), 3u);
    EXPECT_EQ(readMeterCallCount(m.get()), 0u);
    EXPECT_FLOAT_EQ(readMeterPeak(m.get()), 0.75f);
    EXPECT_EQ(out.left(10), 0.125f);
    // A buffer without data is skipped; a null input is counted.
    in.buffers()[1].data = nullptr;
    EXPECT_EQ(meterIOProc(1, nullptr, in.list(), nullptr, nullptr, nullptr, m.get()), 0);
    EXPECT_EQ(meterIOProc(1, nullptr, nullptr, nullptr, nullptr, nullptr, m.get()), 0);
    // The left channel still has its data and gives 0.5; the call with a null input adds to the
    // count but not to the peak.
    EXPECT_FLOAT_EQ(readMeterPeak(m.get()), 0.5f);
    EXPECT_EQ(readMeterCallCount(m.get()), 2u);
}

class Ring : public ::testing::Test {
protected:
    // Pushes `frames` frames with left = first + i and right = first + i (mono mix equals the value).
    void push(std::uint32_t frames, float first) {
        StereoBuffers b(frames, true);
        for (std::uint32_t i = 0; i < frames; ++i) b.left(i) = b.right(i) = first + static_cast<float>(i);
        pushAnalysis(meter.get(), b.list());
    }
    // Fills the target with -1 first, so a sample that was counted but not written would show up.
    // Afterwards the vector holds just the n samples returned.
    std::uint32_t read(std::vector<float>& into, std::uint32_t maximum, bool& overflowed) {
        into.assign(maximum, -1.0f);
        const std::uint32_t n = readAnalysis(meter.get(), into.data(), maximum, overflowed);
        into.resize(n);
        return n;
    }
    Meter meter{meterCreate()};
};

TEST_F(Ring, ReadBeforeEnableReturnsNothingAndLeavesTheFlag) {
    // Starts as true so that the test can tell an untouched flag from one set to false.
    bool overflowed = true;
    float out[4];
    EXPECT_EQ(readAnalysis(meter.get(), out, 4, overflowed), 0u);
    EXPECT_TRUE(overflowed);
    push(10, 0);  // no ring: nothing happens
    EXPECT_EQ(meter->ring.load(), nullptr);
}

TEST_F(Ring, MixesToMonoAndTreatsNonFiniteChannelsAsZero) {
    ASSERT_TRUE(enableAnalysis(meter.get()));
    StereoBuffers b(3, false);
    b.left(0) = 0.2f, b.right(0) = 0.4f;
    b.left(1) = kNaN, b.right(1) = 0.5f;
    b.left(2) = -1.0f, b.right(2) = kInf;
    pushAnalysis(meter.get(), b.list());
    std::vector<float> out;
    bool overflowed = false;
    ASSERT_EQ(read(out, 8, overflowed), 3u);
    // The mix is half the sum of both channels: (0.2 + 0.4) / 2 = 0.3. A NaN channel becomes 0 but
    // still takes its half, so (0 + 0.5) / 2 = 0.25.
    EXPECT_FLOAT_EQ(out[0], 0.3f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_FLOAT_EQ(out[2], -0.5f);
}

TEST_F(Ring, HoldsExactlyItsCapacityAndReportsAnOverflowOnce) {
    ASSERT_TRUE(enableAnalysis(meter.get()));
    push(65'536, 0);
    AnalysisRing* ring = meter->ring.load();
    // The index counts samples written and does not return to 0 when the slots wrap; 65,536 with
    // nothing read means completely full.
    EXPECT_EQ(ring->writeIndex.load(), 65'536u);
    EXPECT_EQ(ring->overflowed.load(), 0u);
    push(1, 65'536);  // the 65,537th unread sample
    EXPECT_EQ(ring->overflowed.load(), 1u);

    std::vector<float> out;
    bool overflowed = false;
    // The read that finds the overflow returns no samples. It drops the whole backlog by moving
    // the read index up to the write index, and it clears the slots.
    EXPECT_EQ(read(out, 1000, overflowed), 0u);
    EXPECT_TRUE(overflowed);
    EXPECT_EQ(ring->readIndex.load(), ring->writeIndex.load());
    for (float v : ring->samples) ASSERT_EQ(v, 0.0f);

    push(5, 100);
    // Set to true beforehand to show that a normal read writes false, unlike a read without a
    // ring.
    overflowed = true;
    ASSERT_EQ(read(out, 1000, overflowed), 5u);
    EXPECT_FALSE(overflowed);
    EXPECT_EQ(out.front(), 100.0f);
    EXPECT_EQ(out.back(), 104.0f);
}

TEST_F(Ring, ReadsInOrderAcrossTheWrapInPiecesAndZeroesWhatItRead) {
    ASSERT_TRUE(enableAnalysis(meter.get()));
    std::vector<float> out;
    bool overflowed = false;
    push(60'000, 0);
    ASSERT_EQ(read(out, 60'000, overflowed), 60'000u);
    // Both indices stand at 60,000, so 5,536 samples fill the slots up to the end and the other
    // 4,464 go into the first slots.
    push(10'000, 60'000);  // wraps the slots
    ASSERT_EQ(read(out, 4'000, overflowed), 4'000u);
    EXPECT_EQ(out.front(), 60'000.0f);
    // Asks for more than is left and gets the 6,000 remaining samples, read across the wrap in one
    // call.
    ASSERT_EQ(read(out, 32'768, overflowed), 6'000u);
    EXPECT_EQ(out.front(), 64'000.0f);
    EXPECT_EQ(out.back(), 69'999.0f);
    for (float v : meter->ring.load()->samples) ASSERT_EQ(v, 0.0f);
}

TEST_F(Ring, EnableDiscardsPendingAndDisableStopsTheProducer) {
    ASSERT_TRUE(enableAnalysis(meter.get()));
    AnalysisRing* ring = meter->ring.load();
    EXPECT_EQ(ring->generation.load(), 1u);
    push(100, 0);
    ASSERT_TRUE(enableAnalysis(meter.get()));  // again: same ring, pending discarded
    EXPECT_EQ(meter->ring.load(), ring);
    // Enabling and disabling each raise the generation by one. It is not an on/off flag: 1 and 2
    // are both enabled states, and 3 is disabled.
    EXPECT_EQ(ring->generation.load(), 2u);
    std::vector<float> out;
    bool overflowed = false;
    EXPECT_EQ(read(out, 1000, overflowed), 0u);

    disableAnalysis(meter.get());
    EXPECT_EQ(ring->generation.load(), 3u);
    push(100, 0);
    // Still 100 from the first push: neither the second enable nor the disabled push moved it.
    EXPECT_EQ(ring->writeIndex.load(), 100u);
    EXPECT_EQ(read(out, 1000, overflowed), 0u);
    ASSERT_TRUE(enableAnalysis(meter.get()));
    push(3, 7);
    ASSERT_EQ(read(out, 1000, overflowed), 3u);
    EXPECT_EQ(out[0], 7.0f);
}

TEST_F(Ring, UnusableLayoutSetsOverflowWhileAnEmptyBufferWritesNothing) {
    ASSERT_TRUE(enableAnalysis(meter.get()));
    float data[4] = {};
    AudioBuffer empty{2, 0, data};
    AudioBufferList emptyList{1, &empty};
    pushAnalysis(meter.get(), &emptyList);
    // An empty buffer loses no audio, so it is no overflow. The mono buffer below does carry
    // samples that cannot be used, and this loss is reported like an overflow.
    EXPECT_EQ(meter->ring.load()->overflowed.load(), 0u);
    AudioBuffer mono{1, 16, data};
    AudioBufferList monoList{1, &mono};
    pushAnalysis(meter.get(), &monoList);
    bool overflowed = false;
    float out[4];
    EXPECT_EQ(readAnalysis(meter.get(), out, 4, overflowed), 0u);
    EXPECT_TRUE(overflowed);
}

}  // namespace
}  // namespace tonlark
