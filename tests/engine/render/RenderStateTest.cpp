/*
 * Checks the renderer's parameter encoding, ramps, equaliser, leveling, limiter, failure handling
 * and meters, through its functions and by reading the state's fields. A typical test makes a
 * state, sets parameters, and calls run, which feeds a generated signal through renderProcess
 * block by block and hands each output frame to a sink. The state carries over between run calls,
 * so a later run continues the ramps and gains the earlier one left, while the frame index given
 * to the source starts again at 0. Expected values are derived from the encoded parameter words,
 * whose rounding matters to the exact comparisons.
 */
#include "engine/render/RenderState.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <random>

#include "engine/render/StereoBuffers.h"

namespace tonlark {
namespace {

using test::StereoBuffers;

// The signal generators, the predicted response and the frame counts below all assume this rate;
// at 48 kHz the 5 ms ramp is 240 frames.
constexpr double kRate = 48'000;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Frees the state on every way out of a test, including the early return of a failed ASSERT.
struct StateDeleter {
    void operator()(RenderState* s) const { renderFree(s); }
};
using State = std::unique_ptr<RenderState, StateDeleter>;

// The handle is empty when renderCreate refuses the rate, which the creation test relies on.
State make(double rate = kRate, float gain = 1.0f) { return State(renderCreate(rate, gain)); }

// Renders `frames` frames of a signal given per frame (left and right), in blocks of 512,
// calling `sink` with every output frame.
template <typename Source, typename Sink>
void run(RenderState* s, std::uint32_t frames, Source source, Sink sink, bool interleaved = true) {
    // The output takes the opposite layout to the input, so each run also converts between
    // interleaved and split buffers.
    StereoBuffers in(512, interleaved), out(512, !interleaved);
    std::uint32_t done = 0;
    while (done < frames) {
        const std::uint32_t n = std::min<std::uint32_t>(512, frames - done);
        StereoBuffers* input = &in;
        StereoBuffers* output = &out;
        std::unique_ptr<StereoBuffers> shortIn, shortOut;
        // The frame count is carried by the buffers themselves, so a short last block needs its
        // own pair: 4800 frames are nine blocks of 512 and one of 192.
        if (n != 512) {
            shortIn = std::make_unique<StereoBuffers>(n, interleaved);
            shortOut = std::make_unique<StereoBuffers>(n, !interleaved);
            input = shortIn.get();
            output = shortOut.get();
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            // Called once per frame in rising order, and for the whole block before it is
            // rendered. Sources that record their samples, or draw random ones, depend on this.
            auto [l, r] = source(done + i);
            input->left(i) = l;
            input->right(i) = r;
        }
        // A failed ASSERT returns from run alone; the calling test goes on with its own checks.
        ASSERT_TRUE(renderProcess(s, input->list(), output->list()));
        // The sink runs after the block is finished, so a state field read inside it shows the
        // value at the end of the block, not at that frame.
        for (std::uint32_t i = 0; i < n; ++i) sink(done + i, output->left(i), output->right(i));
        done += n;
    }
}

auto constant(float v) {
    return [v](std::uint32_t) { return std::pair{v, v}; };
}
auto sine(double hz, double amplitude) {
    return [=](std::uint32_t i) {
        const auto v = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate));
        return std::pair{v, v};
    };
}
// For runs that only move the state forward, where the test looks at fields or meters afterwards.
constexpr auto ignore = [](std::uint32_t, float, float) {};

// --- creation and parameter words ---------------------------------------------------------

TEST(RenderCreate, AcceptsOnlyRatesFrom8To192KHz) {
    EXPECT_EQ(renderCreate(7'999, 1), nullptr);
    EXPECT_EQ(renderCreate(192'001, 1), nullptr);
    // NaN compares false with both limits, so a check that merely rejected "too low" and "too
    // high" would let it through.
    EXPECT_EQ(renderCreate(std::nan(""), 1), nullptr);
    EXPECT_EQ(renderCreate(kInf, 1), nullptr);
    for (double rate : {8'000.0, 192'000.0}) EXPECT_NE(make(rate), nullptr) << rate;
    // 5 ms is exactly 240 frames here; at 44.1 kHz it is 220.5, which must become 220.
    EXPECT_EQ(make(48'000)->rampLength, 240u);
    EXPECT_EQ(make(44'100)->rampLength, 220u);
}

TEST(RenderCreate, StartsAtTheGivenGainWithNeutralParameters) {
    auto s = make(kRate, 0.3333333f);
    // Gain is stored in millionths: 333,333.3 is kept as 333,333.
    EXPECT_EQ(s->gainWord.load(), 333'333u);
    // The tolerance of 4 float steps, about 1.2e-7, is smaller than the 3e-7 lost in the word, so
    // the current gain must come from the given float and not from the decoded word.
    EXPECT_FLOAT_EQ(s->gainCurrent, 0.3333333f);
    // Balance is shifted by one to stay unsigned: (0 + 1) * 1,000,000 is the centre.
    EXPECT_EQ(s->balanceWord.load(), 1'000'000u);
    // Three 10-bit fields of 512 each, where 512 stands for a band gain of 1.
    EXPECT_EQ(s->equalizerWord.load(), 0x20080200u);
    EXPECT_EQ(s->lastEqualizerWord, 0x20080200u);
    EXPECT_EQ(s->limiterWord.load(), 0u);
    EXPECT_EQ(s->levelGain, 1.0f);
    EXPECT_EQ(s->limiterGain, 1.0f);
    EXPECT_NE(s->inputMeter, nullptr);
    EXPECT_NE(s->outputMeter, nullptr);
    EXPECT_EQ(make(kRate, kNaN)->gainWord.load(), 0u);
    EXPECT_EQ(make(kRate, 4.0f)->gainWord.load(), 1'000'000u);
}

TEST(RenderWords, GainAndBalance) {
    // Infinities count as invalid rather than as very large values: they give gain 0 and a centred
    // balance, while 1.5 is clamped to the upper end. For -0.25 the gain clamps to 0 and the
    // balance becomes 0.75 * 1,000,000.
    struct Case {
        float value;
        std::uint32_t gain, balance;
    } cases[] = {
        {kInf, 0, 1'000'000},           {-kInf, 0, 1'000'000},        {kNaN, 0, 1'000'000},
        {1.5f, 1'000'000, 2'000'000},   {0.3333333f, 333'333, 1'333'333}, {-0.25f, 0, 750'000},
        {-3.0f, 0, 0},                  {1.0f, 1'000'000, 2'000'000}, {0.0f, 0, 1'000'000},
    };
    auto s = make();
    for (const auto& c : cases) {
        setRenderGain(s.get(), c.value);
        setRenderBalance(s.get(), c.value);
        EXPECT_EQ(s->gainWord.load(), c.gain) << c.value;
        EXPECT_EQ(s->balanceWord.load(), c.balance) << c.value;
    }
}

TEST(RenderWords, Equalizer) {
    // Low, mid and high sit in bits 0, 10 and 20 upwards. 10^(6/20) * 512 = 1021.6 rounds to 1022,
    // and -6 dB gives 256.6, so 257.
    EXPECT_EQ(renderEqualizerWord(6, 0, -6), 270'009'342u);
    EXPECT_EQ(renderEqualizerWord(6, 0, -6), 1022u | 512u << 10 | 257u << 20);
    EXPECT_EQ(renderEqualizerWord(0, 0, 0), kUnityEqualizerWord);
    // A non-finite band falls back to 0 dB, whereas the finite 40 and -40 below are clamped to 6
    // and -6.
    EXPECT_EQ(renderEqualizerWord(kNaN, kInf, -kInf), kUnityEqualizerWord);
    EXPECT_EQ(renderEqualizerWord(40, -40, 3), 1022u | 257u << 10 | 723u << 20);  // 10^(3/20) * 512 = 723.2
    auto s = make();
    setRenderEqualizer(s.get(), 6, 0, -6);
    EXPECT_EQ(s->equalizerWord.load(), 270'009'342u);
}

TEST(RenderWords, Limiter) {
    // Bit 31 is the switch, the release time in ms starts at bit 10, and the low 10 bits hold the
    // ceiling in 1/1024: 250 * 1024 + 912 = 256,912 plus the top bit.
    EXPECT_EQ(renderLimiterWord(true, -1, 250), 2'147'740'560u);
    EXPECT_EQ(renderLimiterWord(true, -1, 250), 0x8003EB90u);
    EXPECT_EQ(renderLimiterWord(false, -1, 250), 256'912u);
    // The release time is clamped to 50 to 1000 ms. With the switch off, the shift leaves the time
    // alone.
    EXPECT_EQ(renderLimiterWord(false, -1, 20) >> 10, 50u);
    EXPECT_EQ(renderLimiterWord(false, -1, 5000) >> 10, 1000u);
    EXPECT_EQ(renderLimiterWord(false, -1, 100.5f) >> 10, 101u);  // halves away from zero
    EXPECT_EQ(renderLimiterWord(false, -1, kNaN) >> 10, 250u);
    // The ceiling is clamped to -12 to -1 dB: 257 is the word for -12 dB and 912 the one for -1
    // dB.
    EXPECT_EQ(renderLimiterWord(false, -30, 250) & 0x3FFu, 257u);
    EXPECT_EQ(renderLimiterWord(false, 0, 250) & 0x3FFu, 912u);
    EXPECT_EQ(renderLimiterWord(false, kNaN, 250) & 0x3FFu, 912u);
    // The ceiling is rounded down, never up past the requested level: -1 dB is 912.6 and becomes
    // 912, -6 dB is 513.2 and becomes 513.
    EXPECT_EQ(renderLimiterWord(false, -6, 250) & 0x3FFu, 513u);
    auto s = make();
    setRenderLimiter(s.get(), true, -1, 250);
    EXPECT_EQ(s->limiterWord.load(), 0x8003EB90u);
    // The leveling value is stored as given, not reduced to 0 or 1.
    setRenderLeveling(s.get(), 7);
    EXPECT_EQ(s->levelingWord.load(), 7u);
}

// --- ramps and pass-through ----------------------------------------------------------------

TEST(RenderProcess, GainRampIsLinearOver5msAndEndsExactly) {
    auto s = make();
    setRenderGain(s.get(), 0.0f);
    std::vector<float> out;
    run(s.get(), 512, constant(1.0f), [&](std::uint32_t, float l, float r) {
        EXPECT_EQ(l, r);
        out.push_back(l);
    });
    // The first frame has already moved one step, so frame i carries i + 1 steps and frame 119 is
    // exactly halfway.
    for (std::uint32_t i = 0; i < 239; ++i) EXPECT_NEAR(out[i], 1.0 - (i + 1) / 240.0, 1e-5) << i;
    EXPECT_NEAR(out[119], 0.5, 1e-5);
    // Exact from the 240th frame on: adding up 240 rounded steps could miss the target slightly,
    // so the ramp has to finish on the target value itself.
    for (std::uint32_t i = 239; i < 512; ++i) EXPECT_EQ(out[i], 0.0f) << i;
    EXPECT_EQ(s->gainCurrent, 0.0f);
    EXPECT_EQ(s->gainRampLeft, 0u);
}

TEST(RenderProcess, ChangeDuringARampStartsFromTheValueNowApplied) {
    auto s = make();
    setRenderGain(s.get(), 0.0f);
    run(s.get(), 120, constant(1.0f), ignore);  // halfway down, across a buffer boundary below
    const float halfway = s->gainCurrent;
    EXPECT_NEAR(halfway, 0.5f, 1e-5);
    setRenderGain(s.get(), 1.0f);
    std::vector<float> out;
    run(s.get(), 300, constant(1.0f), [&](std::uint32_t, float l, float) { out.push_back(l); });
    // The new ramp again takes the full 240 frames, whatever distance is left: its first step is
    // about 0.5 / 240, and frame 239 arrives at exactly 1.
    EXPECT_NEAR(out[0], halfway + (1 - halfway) / 240, 1e-5);
    EXPECT_EQ(out[239], 1.0f);
    EXPECT_EQ(out[299], 1.0f);
}

TEST(RenderProcess, BalanceRampsAndAttenuatesOneSide) {
    auto s = make();
    setRenderBalance(s.get(), 0.5f);  // right-heavy: the left side is lowered
    float lastLeft = 0, lastRight = 0, midLeft = 0;
    run(s.get(), 480, constant(0.8f), [&](std::uint32_t i, float l, float r) {
        if (i == 119) midLeft = l;
        lastLeft = l, lastRight = r;
    });
    // At frame 119 the balance has reached 0.25, so the left side is multiplied by 0.75. The right
    // side must keep its exact input value.
    EXPECT_NEAR(midLeft, 0.8 * (1 - 0.25), 1e-5);
    EXPECT_FLOAT_EQ(lastLeft, 0.8f * 0.5f);
    EXPECT_EQ(lastRight, 0.8f);
}

TEST(RenderProcess, UnityIsBitExactPassThroughInBothLayouts) {
    for (bool interleaved : {true, false}) {
        auto s = make();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> wide(-20.0f, 20.0f);
        std::vector<float> expectL, expectR;
        auto source = [&](std::uint32_t i) {
            // The left channel goes far beyond full scale and the right one down to about 1e-8, so
            // neither clipping nor a flush of small values would go unnoticed.
            float l = wide(random), r = std::ldexp(wide(random), -30);
            if (i % 97 == 0) l = kNaN;
            if (i % 101 == 0) r = -kInf;
            if (i % 89 == 0) l = std::numeric_limits<float>::denorm_min();
            // Computed after the special values are put in: non-finite samples become 0, but the
            // subnormal one must survive.
            expectL.push_back(std::isfinite(l) ? l : 0.0f);
            expectR.push_back(std::isfinite(r) ? r : 0.0f);
            return std::pair{l, r};
        };
        run(s.get(), 4096, source, [&](std::uint32_t i, float l, float r) {
            // Comparing bits also tells -0 from +0, which == would treat as equal.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(l), std::bit_cast<std::uint32_t>(expectL[i])) << i;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(r), std::bit_cast<std::uint32_t>(expectR[i])) << i;
        }, interleaved);
    }
}

// --- equaliser -----------------------------------------------------------------------------

// Steady-state level in dB of a sine at `hz` through the equaliser with the given band gains.
double measuredDB(float low, float mid, float high, double hz) {
    auto s = make();
    setRenderEqualizer(s.get(), low, mid, high);
    double sumIn = 0, sumOut = 0;
    // 0.2 s, or 9600 frames, outlasts both the 240-frame ramp and the start-up of the slower 200
    // Hz filter.
    const auto settle = static_cast<std::uint32_t>(kRate * 0.2);
    // The measured stretch is also 9600 frames, which holds whole periods of the tested tones (10
    // at 50 Hz, 2000 at 10 kHz), so the filter's phase shift does not disturb the sums.
    const auto frames = settle + static_cast<std::uint32_t>(kRate * 0.2);
    auto source = sine(hz, 0.5);
    run(s.get(), frames, source, [&](std::uint32_t i, float l, float) {
        if (i < settle) return;
        // The sine depends on the index alone, so the input can be computed again instead of being
        // stored.
        const double x = source(i).first;
        sumIn += x * x;
        sumOut += double(l) * l;
    });
    // A ratio of powers, hence 10 and not 20 times the logarithm.
    return 10 * std::log10(sumOut / sumIn);
}

// The level the two-split design should give: the one-pole low-passes at 200 Hz and 4 kHz
// combined as norm * (gH + (gM - gH) * H(f) + (gL - gM) * L(f)).
double predictedDB(float lowDB, float midDB, float highDB, double hz) {
    // Rounds to 1/512 as the equaliser word does, so -6 dB is predicted as 257 / 512, or -5.99 dB.
    auto linear = [](float dB) { return std::round(std::pow(10.0, dB / 20.0) * 512.0) / 512.0; };
    const double gl = linear(lowDB), gm = linear(midDB), gh = linear(highDB);
    auto onePole = [&](double cutoff) {
        // The response of y += a * (x - y), with z as a delay of one frame.
        const double a = 1 - std::exp(-2 * std::numbers::pi * cutoff / kRate);
        const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * hz / kRate);
        return a / (1.0 - (1 - a) * z);
    };
    // The floor of 1 keeps cuts from being lifted back up. For 0/0/+6 dB the sum is 0 + 0.996 +
    // 1.996 = 2.992, which lowers the low end by 9.52 dB.
    const double norm = 1 / std::max(std::abs(gl - gm) + std::abs(gm - gh) + gh, 1.0);
    return 20 * std::log10(std::abs(norm * (gh + (gm - gh) * onePole(4000) + (gl - gm) * onePole(200))));
}

TEST(RenderEqualizer, LevelsAt50Hz1kHzAnd10kHzFollowTheBands) {
    // Levels in dB, to within 0.1 dB. The one-pole splits are gentle, so each band reaches well
    // into its neighbours, and the normalisation divides by the worst-case sum of the band weights:
    // any boost lowers the whole curve so that no frequency exceeds unity.
    struct Case {
        float low, mid, high;
        double at50, at1k, at10k;
    } cases[] = {
        {0, 0, 0, 0.00, 0.00, 0.00},
        {6, 6, 6, 0.00, 0.00, 0.00},        // equal boosts leave the level unchanged
        {-6, -6, -6, -5.99, -5.99, -5.99},  // equal cuts keep their full depth (257 / 512)
        {6, 0, 0, -0.19, -5.44, -5.89},
        {0, 6, 0, -8.85, -3.95, -7.03},
        {0, 0, 6, -9.52, -9.01, -5.00},
        {6, 0, -6, -0.19, -5.46, -9.20},
        {-6, 0, 0, -8.81, -3.69, -3.57},
        {0, -6, 0, -6.20, -11.19, -7.43},
    };
    const double hz[] = {50, 1000, 10000};
    for (const auto& c : cases) {
        const double expected[] = {c.at50, c.at1k, c.at10k};
        for (int k = 0; k < 3; ++k) {
            // Each measurement starts from a fresh state, so no filter memory passes from one tone
            // to the next.
            const double measured = measuredDB(c.low, c.mid, c.high, hz[k]);
            // The table pins the levels to fixed numbers; the formula below is held to a tighter
            // tolerance and shares no code with the renderer's filters.
            EXPECT_NEAR(measured, expected[k], 0.1)
                << c.low << "/" << c.mid << "/" << c.high << " at " << hz[k] << " Hz";
            // And the exact steady-state response of the design.
            EXPECT_NEAR(measured, predictedDB(c.low, c.mid, c.high, hz[k]), 0.05)
                << c.low << "/" << c.mid << "/" << c.high << " at " << hz[k] << " Hz";
        }
    }
}

TEST(RenderEqualizer, EqualBoostsLeaveTheSignalUnchangedWithinFloatPrecision) {
    auto s = make();
    // With equal bands the split differences cancel, and the norm 1 / 1.996 undoes the boost of
    // 1.996.
    setRenderEqualizer(s.get(), 6, 6, 6);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> wide(-8.0f, 8.0f);
    std::vector<float> in;
    run(s.get(), 4800, [&](std::uint32_t) {
        in.push_back(wide(random));
        return std::pair{in.back(), in.back()};
    }, [&](std::uint32_t i, float l, float) {
        // Skips the frames in which the band gains are still ramping.
        if (i >= 240) {
            EXPECT_NEAR(l, in[i], 1e-5f * 8) << i;
        }
    });
}

TEST(RenderEqualizer, ChangesRampWithoutAJump) {
    auto s = make();
    run(s.get(), 4800, constant(0.5f), ignore);
    setRenderEqualizer(s.get(), -6, -6, -6);
    float previous = 0.5f, largestStep = 0, last = 0;
    run(s.get(), 960, constant(0.5f), [&](std::uint32_t, float l, float) {
        largestStep = std::max(largestStep, std::fabs(l - previous));
        previous = last = l;
    });
    // The whole drop is about 0.249, so an even ramp moves about 0.001 per frame. The limit of
    // 0.0025 leaves room for the filters but would catch a jump.
    EXPECT_LT(largestStep, 0.5f * 0.5f / 100);  // spread over 240 frames
    EXPECT_NEAR(last, 0.5f * 257 / 512, 1e-5);
}

// --- leveling and limiter -------------------------------------------------------------------

TEST(RenderLeveling, SettlesNearTheTargetAndReturnsToUnityInSilence) {
    auto s = make();
    setRenderLeveling(s.get(), 1);
    const double amplitude = 0.5 * std::numbers::sqrt2;  // RMS 0.5 on both channels
    double sumOut = 0;
    std::uint32_t counted = 0;
    run(s.get(), 48'000 * 5, sine(1000, amplitude), [&](std::uint32_t i, float l, float) {
        // Only the fifth second is measured, after the gain has settled.
        if (i >= 48'000 * 4) sumOut += double(l) * l, ++counted;
    });
    // The target RMS is 0.1, so an input RMS of 0.5 calls for a gain of 0.2.
    EXPECT_NEAR(s->levelGain, 0.2f, 0.004f);
    EXPECT_NEAR(std::sqrt(sumOut / counted), 0.1, 0.003);  // -20 dBFS

    float previous = s->levelGain;
    bool rising = true;
    run(s.get(), 48'000 * 2, constant(0.0f), [&](std::uint32_t, float, float) {
        // Compares the gain from block to block, since it is read after each block has been
        // rendered.
        rising = rising && s->levelGain >= previous;
        previous = s->levelGain;
    });
    EXPECT_TRUE(rising);
    EXPECT_GT(s->levelGain, 0.5f);
    run(s.get(), 48'000 * 28, constant(0.0f), ignore);
    // After 30 s of silence in all, the gain must land on 1 exactly and not just approach it.
    EXPECT_EQ(s->levelGain, 1.0f);
    // Every decaying state has reached exactly 0 instead of lingering among subnormal numbers.
    EXPECT_EQ(s->levelMeanSquare, 0.0f);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(s->lowSplit[c], 0.0f);
        EXPECT_EQ(s->highSplit[c], 0.0f);
    }
}

TEST(RenderLeveling, QuietSignalIsBoostedAtMost6dB) {
    auto s = make();
    setRenderLeveling(s.get(), 1);
    run(s.get(), 48'000 * 8, sine(440, 0.02), ignore);  // RMS 0.014: wants 17 dB
    // The wanted gain would be 0.1 / 0.0141, about 7.1; the boost stops at a factor of 2.
    EXPECT_NEAR(s->levelGain, 2.0f, 0.01f);
}

TEST(RenderLimiter, NeverExceedsTheDecodedCeilingAndReleasesInTheReleaseTime) {
    auto s = make();
    setRenderLimiter(s.get(), true, -6, 250);
    // The ceiling as decoded from the word, 0.50098, slightly below the 0.50119 of an exact -6 dB.
    const float ceiling = 513.0f / 1024.0f;
    float largest = 0;
    // Every frame peaks at full scale, which gives the gain no chance to release before it is
    // read.
    run(s.get(), 48'000, [](std::uint32_t i) { return std::pair{i % 2 ? 1.0f : -1.0f, 1.0f}; },
        [&](std::uint32_t, float l, float r) { largest = std::max({largest, std::fabs(l), std::fabs(r)}); });
    EXPECT_LE(largest, ceiling);
    // The limiter must also not cut deeper than needed.
    EXPECT_NEAR(largest, ceiling, 1e-6);
    const float start = s->limiterGain;
    EXPECT_NEAR(start, ceiling, 1e-6);

    // Linear release: from 0 to 1 in 250 ms, so from `start` in (1 - start) * 12,000 frames.
    const auto releaseFrames = static_cast<std::uint32_t>((1 - start) * 12'000);
    // About 5988 frames are needed. Stopping 50 short shows the gain still on its line, and the
    // next 100 frames cross the end, where it must be exactly 1.
    run(s.get(), releaseFrames - 50, constant(0.0f), ignore);
    EXPECT_LT(s->limiterGain, 1.0f);
    EXPECT_NEAR(s->limiterGain, start + (releaseFrames - 50) / 12'000.0f, 1e-3);
    run(s.get(), 100, constant(0.0f), ignore);
    EXPECT_EQ(s->limiterGain, 1.0f);
}

TEST(RenderLimiter, RisingPeaksStayAtOrBelowEveryCeiling) {
    // Each frame is louder than the last, so each one meets a fresh attack at ceiling / peak,
    // whose rounding could otherwise lift the peak a hair above the ceiling.
    for (float dB : {-1.0f, -3.0f, -6.0f, -9.5f, -12.0f}) {
        auto s = make();
        setRenderLimiter(s.get(), true, dB, 1000);
        const float ceiling = static_cast<float>(renderLimiterWord(true, dB, 1000) & 0x3FF) / 1024.0f;
        float largest = 0;
        run(s.get(), 96'000, [&](std::uint32_t i) {
            // Climbs from the ceiling itself to almost five times that level over the 96,000
            // frames; the right channel stays at half, so the left one sets the peak.
            const float v = ceiling * (1.0f + static_cast<float>(i) / 24'000.0f);
            return std::pair{v, -0.5f * v};
        }, [&](std::uint32_t, float l, float r) { largest = std::max({largest, std::fabs(l), std::fabs(r)}); });
        EXPECT_LE(largest, ceiling) << dB;
    }
}

TEST(RenderLimiter, RandomPeaksStayAtOrBelowEveryCeiling) {
    std::mt19937 random(11);
    // The generator is not restarted, so each ceiling meets different samples. With the shortest
    // release, 50 ms, the gain recovers quickly between peaks and has to attack again.
    std::uniform_real_distribution<float> level(-4.0f, 4.0f);
    for (float dB : {-1.0f, -3.0f, -6.0f, -9.5f, -12.0f}) {
        auto s = make();
        setRenderLimiter(s.get(), true, dB, 50);
        const float ceiling = static_cast<float>(renderLimiterWord(true, dB, 50) & 0x3FF) / 1024.0f;
        float largest = 0;
        run(s.get(), 48'000, [&](std::uint32_t) { return std::pair{level(random), level(random)}; },
            [&](std::uint32_t, float l, float r) { largest = std::max({largest, std::fabs(l), std::fabs(r)}); });
        EXPECT_LE(largest, ceiling) << dB;
    }
}

TEST(RenderLimiter, LevelingAloneHoldsTheSafetyCeiling) {
    auto s = make();
    setRenderLeveling(s.get(), 1);
    float largest = 0;
    // A sudden loud burst after quiet: the leveling gain is high when it arrives.
    run(s.get(), 48'000 * 3, sine(300, 0.01), ignore);
    run(s.get(), 4'800, sine(300, 1.0),
        [&](std::uint32_t, float l, float r) { largest = std::max({largest, std::fabs(l), std::fabs(r)}); });
    // The limiter is switched off here, yet leveling must still hold a ceiling of 912 / 1024 =
    // 0.890625. The lower bound below shows that the burst really reached it.
    EXPECT_LE(largest, 0.891f);
    EXPECT_GT(largest, 0.85f);
}

TEST(RenderLimiter, SwitchingOffReleasesTheGainInsteadOfJumping) {
    auto s = make();
    setRenderLimiter(s.get(), true, -12, 1000);
    run(s.get(), 4800, constant(1.0f), ignore);
    EXPECT_NEAR(s->limiterGain, 257.0f / 1024, 1e-6);
    setRenderLimiter(s.get(), false, -12, 1000);
    run(s.get(), 4800, constant(1.0f), ignore);  // 100 ms of a 1000 ms release
    // Even when switched off, the limiter releases at the time in its word: 4800 of 48,000 frames
    // add 0.1.
    EXPECT_NEAR(s->limiterGain, 257.0f / 1024 + 0.1f, 1e-3);
    run(s.get(), 48'000, constant(1.0f), ignore);
    EXPECT_EQ(s->limiterGain, 1.0f);
}

// --- failure and meters ----------------------------------------------------------------------

TEST(RenderProcess, UnusableLayoutsSilenceTheOutputForGood) {
    auto s = make();
    StereoBuffers in(256, false), out(256, true);
    in.fill(0.5f, 0.5f);
    ASSERT_TRUE(renderProcess(s.get(), in.list(), out.list()));
    EXPECT_EQ(out.left(0), 0.5f);

    // The second channel now claims 128 samples against 256 in the first.
    in.buffers()[1].dataByteSize = 128 * 4;  // two buffers of different sizes
    // Filled with a non-zero value so that an output left untouched would not pass for silence.
    out.fill(0.9f, 0.9f);
    EXPECT_FALSE(renderProcess(s.get(), in.list(), out.list()));
    EXPECT_TRUE(renderHasFailed(s.get()));
    for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(out.left(i) + out.right(i), 0.0f) << i;

    in.buffers()[1].dataByteSize = 256 * 4;  // well-formed again: still silent
    out.fill(0.9f, 0.9f);
    // Failure is permanent: a valid layout does not bring the state back.
    EXPECT_FALSE(renderProcess(s.get(), in.list(), out.list()));
    EXPECT_EQ(out.left(100), 0.0f);
    // Failed calls are counted too, and reading the count sets it back to 0.
    EXPECT_EQ(readRenderCallCount(s.get()), 3u);
    EXPECT_EQ(readRenderCallCount(s.get()), 0u);
}

TEST(RenderProcess, MonoInputOrMismatchedFramesFail) {
    {
        auto s = make();
        StereoBuffers in(64, true), out(64, true);
        // The byte size stays that of 64 stereo frames; the channel count alone must be enough to
        // refuse the buffer.
        in.buffers()[0].numberChannels = 1;
        out.fill(1, 1);
        EXPECT_FALSE(renderProcess(s.get(), in.list(), out.list()));
        EXPECT_TRUE(renderHasFailed(s.get()));
        EXPECT_EQ(out.right(63), 0.0f);
    }
    {
        auto s = make();
        // Each list is well formed by itself; only the frame counts, 64 and 32, disagree.
        StereoBuffers in(64, true), out(32, false);
        EXPECT_FALSE(renderProcess(s.get(), in.list(), out.list()));
        EXPECT_TRUE(renderHasFailed(s.get()));
    }
    {
        auto s = make();
        StereoBuffers out(32, false);
        EXPECT_FALSE(renderProcess(s.get(), nullptr, out.list()));
        // The callback returns 0 even though rendering fails; the failure shows in the state
        // alone.
        EXPECT_EQ(controlIOProc(1, nullptr, nullptr, nullptr, out.list(), nullptr, s.get()), 0);
        EXPECT_TRUE(renderHasFailed(s.get()));
    }
}

TEST(RenderProcess, MetersInputAndOutputAndFeedsTheInputRing) {
    auto s = make();
    setRenderGain(s.get(), 0.25f);
    run(s.get(), 4800, constant(0.8f), ignore);
    EXPECT_FLOAT_EQ(readRenderInputPeak(s.get()), 0.8f);
    // The loudest output is the first ramp frame, 0.8 * (1 - 0.75 / 240) = 0.7975.
    EXPECT_NEAR(readRenderOutputPeak(s.get()), 0.8f, 0.003f);  // the first frame of the ramp
    run(s.get(), 512, constant(0.8f), ignore);
    // The earlier read cleared the peak, so this one covers only frames after the ramp: 0.8 *
    // 0.25.
    EXPECT_FLOAT_EQ(readRenderOutputPeak(s.get()), 0.2f);
    EXPECT_EQ(readRenderInputPeak(s.get()), 0.8f);

    bool overflowed = false;
    float samples[1024];
    EXPECT_EQ(readRenderAnalysis(s.get(), samples, 1024, overflowed), 0u);  // not yet enabled
    ASSERT_TRUE(enableRenderAnalysis(s.get()));
    run(s.get(), 100, [](std::uint32_t) { return std::pair{0.2f, 0.6f}; }, ignore);
    EXPECT_EQ(readRenderAnalysis(s.get(), samples, 1024, overflowed), 100u);
    EXPECT_FALSE(overflowed);
    // Both channels are averaged, (0.2 + 0.6) / 2 = 0.4; after the gain of 0.25 it would be 0.1.
    EXPECT_FLOAT_EQ(samples[0], 0.4f);  // before the gain: the tapped signal
    disableRenderAnalysis(s.get());
    run(s.get(), 100, constant(0.1f), ignore);
    // Rendering goes on after the tap is disabled, but no samples reach the ring.
    EXPECT_EQ(readRenderAnalysis(s.get(), samples, 1024, overflowed), 0u);
}

}  // namespace
}  // namespace tonlark
