#include "engine/render/RenderState.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>


#include "engine/render/StereoBufferView.h"
#include "engine/render/Vec4.h"

namespace tonlark {
namespace {

constexpr float kSplitFloor = 1e-20f;         // filter states below this are flushed to 0
constexpr float kLevelingTargetRms = 0.1f;    // -20 dBFS
constexpr float kLevelingMinGain = 0.1f;      // at most 20 dB of cut
constexpr float kLevelingMaxGain = 2.0f;      // at most 6 dB of boost
constexpr float kLevelingFloor = 0.0001f;     // mean square below which leveling holds unity
constexpr float kLevelingSafetyCeiling = 0.891f;  // about -1 dBFS while only leveling limits


// 1 - e^(-x), accurate also for the tiny x of long time constants.
inline float oneMinusExpNeg(double x) { return static_cast<float>(-std::expm1(-x)); }

bool fail(RenderState* s, AudioBufferList* output) {
    if (output != nullptr && output->buffers != nullptr) {
        for (std::uint32_t b = 0; b < output->numberBuffers; ++b) {
            AudioBuffer& buffer = output->buffers[b];
            if (buffer.data != nullptr) std::memset(buffer.data, 0, buffer.dataByteSize);
        }
    }
    s->failed.store(1, std::memory_order_relaxed);
    return false;
}

// Picks up every parameter word that changed since the last buffer. Returns the leveling word.
std::uint32_t pickUpParameters(RenderState* s) {
    const float g = static_cast<float>(s->gainWord.load(std::memory_order_relaxed)) / 1'000'000.0f;
    if (g != s->gainTarget) {
        s->gainRampLeft = s->rampLength;
        s->gainStep = (g - s->gainCurrent) / static_cast<float>(s->rampLength);
        s->gainTarget = g;
    }
    const float b = static_cast<float>(s->balanceWord.load(std::memory_order_relaxed)) / 1'000'000.0f - 1.0f;
    if (b != s->balanceTarget) {
        s->balanceRampLeft = s->rampLength;
        s->balanceStep = (b - s->balanceCurrent) / static_cast<float>(s->rampLength);
        s->balanceTarget = b;
    }
    const std::uint32_t eq = s->equalizerWord.load(std::memory_order_relaxed);
    if (eq != s->lastEqualizerWord) {
        s->lastEqualizerWord = eq;
        for (int k = 0; k < 3; ++k) {
            s->bandTarget[k] = static_cast<float>((eq >> (10 * k)) & 0x3FFu) / 512.0f;
            s->bandStep[k] = (s->bandTarget[k] - s->bandCurrent[k]) / static_cast<float>(s->rampLength);
        }
        s->bandRampLeft = s->rampLength;
    }
    const std::uint32_t lim = s->limiterWord.load(std::memory_order_relaxed);
    if (lim != s->lastLimiterWord) {
        s->lastLimiterWord = lim;
        s->limiterEnabled = static_cast<std::uint8_t>(lim >> 31);
        s->limiterCeiling = static_cast<float>(lim & 0x3FFu) / 1024.0f;
        const std::uint32_t releaseMS = (lim >> 10) & 0x3FFu;
        if (releaseMS != 0) s->limiterReleaseStep = s->secondsPerFrame * 1000.0f / static_cast<float>(releaseMS);
    }
    return s->levelingWord.load(std::memory_order_relaxed);
}

// --- the frame loop ----------------------------------------------------------------------------
//
// A buffer is rendered in blocks of `kBlock` frames. The four recurrences that carry state from
// frame to frame (the splits, the leveling detector, the leveling gain and the limiter gain) each
// run as a short serial loop over a block, and everything between them (input conversion, the
// equaliser mix, square roots and divisions, gain and balance, output) runs four frames at a time
// over whole blocks. The four recurrences are independent of each other within one pass, so each
// pass runs them interleaved on four consecutive blocks (the splits of block b, the detector of
// b - 1, the leveling gain of b - 2, the limiter gain of b - 3): the processor overlaps their
// latencies instead of adding them. Every operation is the same IEEE operation on the same
// operands as frame by frame, in the same order, so the results are the same bits; vector square
// roots and divisions are correctly rounded like the scalar ones.

using namespace simd;

constexpr std::uint32_t kBlock = 32;  // frames per block; a multiple of 4
constexpr std::uint32_t kStages = 4;  // blocks in flight

// Keeps the compiler from turning a rarely taken branch into unconditional code on a
// loop-carried chain (it cannot speculate a volatile statement).
template <typename T>
inline void keepBranch(T& value) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
    asm volatile("" : "+x"(value));
#elif defined(__GNUC__)
    asm volatile("" : "+m"(value));
#else
    (void)value;
#endif
}

// The unit-in-the-last-place band around 1 within which the leveling gain snaps to exactly 1:
// |1 - g| < 0.000001 as a range of bit patterns (1 - g is exact for g in [0.5, 2], and outside
// that range the test fails anyway).
constexpr bool snapsToUnity(float g) {
    const float d = 1.0f - g;
    return (d < 0 ? -d : d) < 0.000001f;
}
constexpr std::int32_t unityBandEdge(int direction) {
    auto at = std::bit_cast<std::int32_t>(1.0f);
    while (snapsToUnity(std::bit_cast<float>(at + direction))) at += direction;
    return at;
}
constexpr std::int32_t kUnityLow = unityBandEdge(-1), kUnityHigh = unityBandEdge(+1);
static_assert(kUnityLow < std::bit_cast<std::int32_t>(1.0f) && kUnityHigh > std::bit_cast<std::int32_t>(1.0f));
static_assert(!snapsToUnity(std::bit_cast<float>(kUnityLow - 1)) && snapsToUnity(std::bit_cast<float>(kUnityLow)));
static_assert(!snapsToUnity(std::bit_cast<float>(kUnityHigh + 1)) && snapsToUnity(std::bit_cast<float>(kUnityHigh)));

constexpr std::int32_t kUnityBits = std::bit_cast<std::int32_t>(1.0f);
constexpr std::int32_t kSplitFloorBits = std::bit_cast<std::int32_t>(kSplitFloor);

// Whether lo <= x <= hi, lane by lane, as one comparison (wrapping the range to the bottom).
inline Int4 between(Int4 x, std::int32_t lo, std::int32_t hi) {
    using UInt4 = std::uint32_t __attribute__((vector_size(16)));
    const UInt4 offset = std::bit_cast<UInt4>(x) - static_cast<std::uint32_t>(lo) + 0x80000000u;
    const auto span = static_cast<std::uint32_t>(hi - lo) + 0x80000000u;
    return std::bit_cast<Int4>(offset) <= splat(std::bit_cast<std::int32_t>(span));
}

// What the limiter does in a buffer.
enum class Limit {
    off,      // not limiting and the limiter gain is at 1: the step is skipped
    release,  // not limiting but the limiter gain is below 1: it releases towards 1
    on,       // leveling or the limiter is on
};

// The working data of one block, from input to output. Entries past `frames` up to the next
// multiple of 4 are padding with harmless values, so that the vector passes can read them.
struct Block {
    alignas(16) float xl[kBlock], xr[kBlock];    // input, non-finite samples as 0
    alignas(16) float xcl[kBlock], xcr[kBlock];  // the same, clamped
    Vec4 xc[kBlock];                             // clamped input as (left, right, left, right)
    Vec4 split[kBlock];                          // splits after each frame: 200 Hz l, r; 4 kHz l, r
    alignas(16) float yl[kBlock], yr[kBlock];    // equalised (the input itself when `flat`)
    alignas(16) float power[kBlock];             // half the sum of the clamped squares
    alignas(16) float meanSquare[kBlock];
    alignas(16) float target[kBlock];  // leveling target
    alignas(16) float level[kBlock];   // leveling gain
    alignas(16) float left[kBlock], right[kBlock];  // after gain and balance
    alignas(16) float limit[kBlock];                // the limiter's goal t
    alignas(16) float limiterGain[kBlock];
    // Ramped parameters per frame (only when `ramp`).
    alignas(16) float gain[kBlock], balance[kBlock], band[3][kBlock];
    std::uint32_t begin = 0, frames = 0;
    bool ramp = false;
    bool flat = false;  // no ramp and every band at unity: the equaliser passes the input

    const float* equalisedLeft() const { return flat ? xl : yl; }
    const float* equalisedRight() const { return flat ? xr : yr; }
};

// The largest finite magnitudes seen, lane by lane.
struct Peaks {
    Vec4 inLeft{}, inRight{}, outLeft{}, outRight{};
};

// The lanes of a group of four frames that hold one of the first `n` frames.
inline Int4 lanesBelow(std::uint32_t n) {
    const auto k = static_cast<std::int32_t>(n);
    return Int4{0, 1, 2, 3} < splat(k);
}

// The IO thread's working copy of the state, kept in registers across a buffer.
struct Frame {
    float gainCurrent, gainTarget, gainStep;
    float balanceCurrent, balanceTarget, balanceStep;
    std::uint32_t gainRampLeft, balanceRampLeft, bandRampLeft;
    float band[3], bandTarget[3], bandStep[3];
    Vec4 split;             // low-pass states: 200 Hz left, right; 4 kHz left, right
    Vec4 splitCoefficient;  // their coefficients, in the same order
    float levelMeanSquare, levelGain, levelSmoothing, levelAttack, levelRelease;
    float limiterGain, ceiling, releaseStep;
};

// What stays the same over the whole buffer.
struct Plan {
    StereoBufferView in, out;
    bool levelingOn;
    bool level;   // the leveling gain runs (leveling is on or its gain is still away from 1)
    Limit limit;
    bool unity;   // no ramp, flat, no leveling or limiter, gain 1, balance 0: samples pass unchanged
    std::uint32_t rampFrames;  // frames [0, rampFrames) may have a ramp running
};

constexpr std::uint32_t padded(std::uint32_t n) { return (n + 3) & ~3u; }

// Advances the ramps over the block's frames and records the values each frame applies.
void rampBlock(Frame& f, Block& b) {
    float gain = f.gainCurrent, balance = f.balanceCurrent;
    float band[3] = {f.band[0], f.band[1], f.band[2]};
    for (std::uint32_t j = 0; j < b.frames; ++j) {
        if (f.balanceRampLeft != 0) balance = --f.balanceRampLeft == 0 ? f.balanceTarget : balance + f.balanceStep;
        if (f.gainRampLeft != 0) gain = --f.gainRampLeft == 0 ? f.gainTarget : gain + f.gainStep;
        if (f.bandRampLeft != 0) {
            if (--f.bandRampLeft == 0) {
                for (int k = 0; k < 3; ++k) band[k] = f.bandTarget[k];
            } else {
                for (int k = 0; k < 3; ++k) band[k] += f.bandStep[k];
            }
        }
        b.gain[j] = gain;
        b.balance[j] = balance;
        for (int k = 0; k < 3; ++k) b.band[k][j] = band[k];
    }
    for (std::uint32_t j = b.frames; j < padded(b.frames); ++j) {
        b.gain[j] = gain;
        b.balance[j] = balance;
        for (int k = 0; k < 3; ++k) b.band[k][j] = band[k];
    }
    f.gainCurrent = gain;
    f.balanceCurrent = balance;
    for (int k = 0; k < 3; ++k) f.band[k] = band[k];
}

template <std::size_t InStride>
void inputBlock(const Plan& p, Block& b, Peaks& peaks) {
    const std::uint32_t n = b.frames;
    const float* const inLeft = p.in.left + std::size_t{b.begin} * InStride;
    const float* const inRight = p.in.right + std::size_t{b.begin} * InStride;
    const bool flat = b.flat;
    Vec4 peakLeft = peaks.inLeft, peakRight = peaks.inRight;
    auto group = [&](std::uint32_t g, Vec4 xl, Vec4 xr) {
        xl = finiteOrZero(xl);
        xr = finiteOrZero(xr);
        // The padding is 0 and changes no maximum.
        peakLeft = atLeast(peakLeft, abs(xl));
        peakRight = atLeast(peakRight, abs(xr));
        store(b.xl + 4 * g, xl);
        store(b.xr + 4 * g, xr);
        const Vec4 l = clampSample(xl), r = clampSample(xr);
        if (!flat) {
            store(b.xcl + 4 * g, l);
            store(b.xcr + 4 * g, r);
        }
        b.xc[4 * g + 0] = __builtin_shufflevector(l, r, 0, 4, 0, 4);
        b.xc[4 * g + 1] = __builtin_shufflevector(l, r, 1, 5, 1, 5);
        b.xc[4 * g + 2] = __builtin_shufflevector(l, r, 2, 6, 2, 6);
        b.xc[4 * g + 3] = __builtin_shufflevector(l, r, 3, 7, 3, 7);
        if (flat) store(b.power + 4 * g, splat(0.5f) * (l * l + r * r));
    };
    const std::uint32_t full = n / 4;
    for (std::uint32_t g = 0; g < full; ++g) {
        Vec4 xl, xr;
        if constexpr (InStride == 1) {
            xl = load(inLeft + 4 * g);
            xr = load(inRight + 4 * g);
        } else {
            const Vec4 lo = load(inLeft + 8 * g), hi = load(inLeft + 8 * g + 4);
            xl = __builtin_shufflevector(lo, hi, 0, 2, 4, 6);
            xr = __builtin_shufflevector(lo, hi, 1, 3, 5, 7);
        }
        group(g, xl, xr);
    }
    if (const std::uint32_t rest = n - 4 * full; rest != 0) {
        Vec4 xl{}, xr{};
        for (std::uint32_t j = 0; j < rest; ++j) {
            xl[j] = inLeft[(4 * full + j) * InStride];
            xr[j] = inRight[(4 * full + j) * InStride];
        }
        group(full, xl, xr);
    }
    peaks.inLeft = peakLeft;
    peaks.inRight = peakRight;
}

// Reads the block's input, meters it, and prepares the splits' input (and, for a flat block, the
// detector's).
void inputBlock(const Plan& p, Block& b, Peaks& peaks) {
    if (p.in.stride == 1) {
        inputBlock<1>(p, b, peaks);
    } else {
        inputBlock<2>(p, b, peaks);
    }
}

// The equaliser mix and the detector's input, four frames at a time (flat blocks need neither).
enum class Shape { constant, ramp };

template <Shape S>
void mixBlock(const Frame& f, Block& b) {
    Vec4 lowWeight{}, midWeight{}, highWeight{}, norm{};
    if constexpr (S == Shape::constant) {
        const float gl = f.band[0], gm = f.band[1], gh = f.band[2];
        lowWeight = splat(gl - gm);
        midWeight = splat(gm - gh);
        highWeight = splat(gh);
        norm = splat(1.0f / std::max(std::fabs(gl - gm) + std::fabs(gm - gh) + gh, 1.0f));
    }
    const std::uint32_t groups = padded(b.frames) / 4;
    for (std::uint32_t g = 0; g < groups; ++g) {
        Int4 flat{};
        if constexpr (S == Shape::ramp) {
            const Vec4 gl = load(b.band[0] + 4 * g), gm = load(b.band[1] + 4 * g), gh = load(b.band[2] + 4 * g);
            lowWeight = gl - gm;
            midWeight = gm - gh;
            highWeight = gh;
            norm = splat(1.0f) / atLeast(abs(gl - gm) + abs(gm - gh) + gh, splat(1.0f));
            flat = (gl == splat(1.0f)) & (gm == splat(1.0f)) & (gh == splat(1.0f));
        }
        // The splits of four frames, from one vector per frame to one vector per state.
        const Vec4 s0 = b.split[4 * g], s1 = b.split[4 * g + 1], s2 = b.split[4 * g + 2], s3 = b.split[4 * g + 3];
        const Vec4 t0 = __builtin_shufflevector(s0, s1, 0, 4, 1, 5), t1 = __builtin_shufflevector(s2, s3, 0, 4, 1, 5);
        const Vec4 t2 = __builtin_shufflevector(s0, s1, 2, 6, 3, 7), t3 = __builtin_shufflevector(s2, s3, 2, 6, 3, 7);
        const Vec4 lowL = __builtin_shufflevector(t0, t1, 0, 1, 4, 5), lowR = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
        const Vec4 highL = __builtin_shufflevector(t2, t3, 0, 1, 4, 5), highR = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
        const Vec4 shapedL = norm * (lowWeight * lowL + midWeight * highL + highWeight * load(b.xcl + 4 * g));
        const Vec4 shapedR = norm * (lowWeight * lowR + midWeight * highR + highWeight * load(b.xcr + 4 * g));
        const Vec4 yl = S == Shape::ramp ? select(flat, load(b.xl + 4 * g), shapedL) : shapedL;
        const Vec4 yr = S == Shape::ramp ? select(flat, load(b.xr + 4 * g), shapedR) : shapedR;
        store(b.yl + 4 * g, yl);
        store(b.yr + 4 * g, yr);
        const Vec4 cl = clampSample(yl), cr = clampSample(yr);
        store(b.power + 4 * g, splat(0.5f) * (cl * cl + cr * cr));
    }
}

// The leveling target from the detector, four frames at a time.
void targetBlock(const Plan& p, Block& b) {
    const std::uint32_t groups = padded(b.frames) / 4;
    for (std::uint32_t g = 0; g < groups; ++g) {
        const Vec4 ms = load(b.meanSquare + 4 * g);
        const Int4 on = p.levelingOn ? ms > splat(kLevelingFloor) : Int4{};
        const Vec4 rms = sqrt(ms);  // 0 in silence: the quotient is then infinite and not used
        const Vec4 t = atMost(atLeast(splat(kLevelingTargetRms) / rms, splat(kLevelingMinGain)), splat(kLevelingMaxGain));
        store(b.target + 4 * g, select(on, t, splat(1.0f)));
    }
}

// The four recurrences, each on its own block (null when it has nothing to do in this pass),
// over frames [from, to).
struct Chains {
    Block* split;
    Block* meanSquare;
    Block* level;
    Block* limiter;
};

// One step of the splits. States that decay below the floor are set to 0, off the chain: the test
// feeds only a branch that is almost never taken (an exact 0 also passes its first part: in
// digital silence the branch is taken every time, and as predictable).
inline void splitStep(Vec4& split, Vec4 coefficient, Vec4 input) {
    const Vec4 v = split + coefficient * (input - split);
    split = v;
    if (__builtin_expect(any(abs(v) < splat(kSplitFloor)), 0)) {
        keepBranch(split);
        split = select(between(bits(v) & splat(0x7FFFFFFF), 1, kSplitFloorBits - 1), Vec4{}, v);
    }
}

// One step of the leveling detector, which never decays into subnormals either.
inline void detectorStep(float& meanSquare, float smoothing, float power) {
    const float m = meanSquare + smoothing * (power - meanSquare);
    meanSquare = m;
    if (__builtin_expect(m < kSplitFloor, 0) && std::bit_cast<std::uint32_t>(m) != 0) {
        keepBranch(meanSquare);
        meanSquare = 0.0f;
    }
}

// One step of the leveling gain (in lane 0; the other lanes stay 0) towards `goal` by the attack
// or release coefficient, stored to `out`; without the snap to exactly 1 near 1, which the caller
// checks for. Near its goal a step can round away to nothing (the 1.5 s release stalls 0.2 % below
// unity in 32-bit floats); it creeps by one unit in the last place instead. Gains and goals are
// positive, so their bit patterns order and compare like the values: the tests are integer
// comparisons, and the direction of a creep is known before the step is.
inline Vec4 levelStep(Vec4 level, float goal, Int4 attackOrRelease, Vec4 release, float* out) {
    const Vec4 target = {goal, 0, 0, 0};
    const Int4 levelBits = bits(level), targetBits = bits(target);
    const Int4 falling = targetBits < levelBits, rising = targetBits > levelBits;
    // The attack coefficient while falling, else the release one: a choice of bit patterns.
    const Vec4 k = floats(bits(release) ^ (falling & attackOrRelease));
    const Vec4 moved = level + k * (target - level);
    const Int4 movedBits = bits(moved);
    // -1, 0 or +1: towards the target, or nowhere when already there.
    const Int4 direction = falling - rising;
    const Vec4 next = floats(movedBits + ((movedBits == levelBits) & direction));
    *out = next[0];
    return next;
}

template <bool Split, bool MeanSquare, bool Level, bool Limiter>
void runChains(Frame& f, const Chains& c, std::uint32_t from, std::uint32_t to) {
    Vec4 split = f.split;
    const Vec4 coefficient = f.splitCoefficient;
    float meanSquare = f.levelMeanSquare;
    const float smoothing = f.levelSmoothing;
    Vec4 level = {f.levelGain, 0, 0, 0};
    const Vec4 levelAtStart = level;
    const Vec4 release = splat(f.levelRelease);
    const Int4 attackOrRelease = bits(splat(f.levelAttack)) ^ bits(release);
    float limiterGain = f.limiterGain;
    const float releaseStep = f.releaseStep;
#pragma GCC unroll 4
    for (std::uint32_t j = from; j < to; ++j) {
        if constexpr (Split) {
            splitStep(split, coefficient, c.split->xc[j]);
            c.split->split[j] = split;
        }
        if constexpr (MeanSquare) {
            detectorStep(meanSquare, smoothing, c.meanSquare->power[j]);
            c.meanSquare->meanSquare[j] = meanSquare;
        }
        if constexpr (Level) level = levelStep(level, c.level->target[j], attackOrRelease, release, c.level->level + j);
        if constexpr (Limiter) {
            // An instant attack when t is below the gain, else a rise of at most one release
            // step: both are this minimum, since t < gain < gain + step.
            const float t = c.limiter->limit[j];
            const float rise = limiterGain + releaseStep;
            limiterGain = rise < t ? rise : t;
            c.limiter->limiterGain[j] = limiterGain;
        }
    }
    if constexpr (Level) {
        // A gain that came within the snapping band around 1 (other than at exactly 1) should
        // have been set to 1 at once: then go over these frames again, snapping.
        const float* const gains = c.level->level;
        Int4 snapped{};
        std::uint32_t j = from;
        for (; j + 4 <= to; j += 4) {
            const Int4 b = bits(load(gains + j));
            snapped |= between(b, kUnityLow, kUnityHigh) & (b != splat(kUnityBits));
        }
        for (; j < to; ++j) {
            const Int4 b = bits(Vec4{gains[j], 1.0f, 1.0f, 1.0f});
            snapped |= between(b, kUnityLow, kUnityHigh) & (b != splat(kUnityBits));
        }
        if (__builtin_expect(any(snapped), 0)) {
            level = levelAtStart;
            for (j = from; j < to; ++j) {
                level = levelStep(level, c.level->target[j], attackOrRelease, release, c.level->level + j);
                const Int4 unity = between(bits(level), kUnityLow, kUnityHigh);
                level = select(unity, splat(1.0f), level);
                c.level->level[j] = level[0];
            }
        }
    }
    if constexpr (Split) f.split = split;
    if constexpr (MeanSquare) f.levelMeanSquare = meanSquare;
    if constexpr (Level) f.levelGain = level[0];
    if constexpr (Limiter) f.limiterGain = limiterGain;
}

using ChainRunner = void (*)(Frame&, const Chains&, std::uint32_t, std::uint32_t);

template <unsigned Mask>
constexpr ChainRunner chainRunner() {
    return &runChains<(Mask & 1) != 0, (Mask & 2) != 0, (Mask & 4) != 0, (Mask & 8) != 0>;
}

template <unsigned... Masks>
constexpr std::array<ChainRunner, sizeof...(Masks)> chainRunners(std::integer_sequence<unsigned, Masks...>) {
    return {chainRunner<Masks>()...};
}

constexpr auto kChainRunners = chainRunners(std::make_integer_sequence<unsigned, 16>());

// Runs the chains that have work, each over its own block's frames.
// Runs each recurrence over its block, and pads the frames past the block's end.
void runChains(Frame& f, const Chains& c) {
    constexpr std::uint32_t begin = 0, end = kBlock;
    Block* const blocks[4] = {c.split, c.meanSquare, c.level, c.limiter};
    std::uint32_t from = begin;
    for (;;) {
        unsigned mask = 0;
        std::uint32_t to = end;
        for (unsigned k = 0; k < 4; ++k) {
            if (blocks[k] != nullptr && blocks[k]->frames > from) {
                mask |= 1u << k;
                to = std::min(to, blocks[k]->frames);
            }
        }
        if (mask == 0) break;
        kChainRunners[mask](f, c, from, to);
        from = to;
    }
    // Padding for the vector passes that read these results.
    if (Block* b = c.split) {
        for (std::uint32_t j = b->frames; j < padded(b->frames); ++j) b->split[j] = Vec4{};
    }
    if (Block* b = c.meanSquare) {
        for (std::uint32_t j = b->frames; j < padded(b->frames); ++j) b->meanSquare[j] = 0.0f;
    }
    if (Block* b = c.level) {
        for (std::uint32_t j = b->frames; j < padded(b->frames); ++j) b->level[j] = 1.0f;
    }
    if (Block* b = c.limiter) {
        for (std::uint32_t j = b->frames; j < padded(b->frames); ++j) b->limiterGain[j] = 1.0f;
    }
}

// Gain, balance and the limiter's goal, four frames at a time.
template <bool Ramp, bool Level, Limit Lim>
void gainBlock(const Frame& f, Block& b) {
    const Vec4 zero{}, one = splat(1.0f), ceiling = splat(f.ceiling);
    const bool positiveCeiling = f.ceiling > 0.0f;
    const std::uint32_t groups = padded(b.frames) / 4;
    for (std::uint32_t g = 0; g < groups; ++g) {
        const Vec4 gain = Ramp ? load(b.gain + 4 * g) : splat(f.gainCurrent);
        const Vec4 balance = Ramp ? load(b.balance + 4 * g) : splat(f.balanceCurrent);
        const Vec4 applied = Level ? gain * load(b.level + 4 * g) : gain;
        const Vec4 left = load(b.equalisedLeft() + 4 * g) * applied * (one - atLeast(balance, zero));
        const Vec4 right = load(b.equalisedRight() + 4 * g) * applied * (one + atMost(balance, zero));
        store(b.left + 4 * g, left);
        store(b.right + 4 * g, right);
        if constexpr (Lim == Limit::on) {
            const Vec4 peak = atLeast(abs(left), abs(right));  // std::max(|left|, |right|)
            // ceiling / peak above the ceiling, else 1 (also for a NaN peak): with a positive
            // ceiling, ceiling / max(peak, ceiling), since ceiling / ceiling is exactly 1.
            Vec4 t = positiveCeiling ? ceiling / atLeast(ceiling, peak)
                                     : select(peak > ceiling, ceiling / select(peak > ceiling, peak, one), one);
            // The rounded quotient can bring the peak one unit in the last place above the
            // ceiling; one unit less never does.
            t = floats(bits(t) + (peak * t > ceiling));
            store(b.limit + 4 * g, t);
        } else if constexpr (Lim == Limit::release) {
            store(b.limit + 4 * g, one);
        }
    }
}

// The limiter gain applied and the output written and metered, four frames at a time.
template <bool Limited>
void outputBlock(const Plan& p, const Block& b, Peaks& peaks) {
    const std::uint32_t n = b.frames;
    float* const outLeft = p.out.left;
    float* const outRight = p.out.right;
    const std::size_t outStride = p.out.stride;
    const std::uint32_t groups = padded(n) / 4;
    for (std::uint32_t g = 0; g < groups; ++g) {
        Vec4 l = load(b.left + 4 * g), r = load(b.right + 4 * g);
        if constexpr (Limited) {
            const Vec4 gain = load(b.limiterGain + 4 * g);
            l *= gain;
            r *= gain;
        }
        l = finiteOrZero(l);
        r = finiteOrZero(r);
        const std::uint32_t real = std::min(4u, n - 4 * g);
        const std::size_t first = std::size_t{b.begin} + 4 * g;
        if (real == 4) {
            peaks.outLeft = atLeast(peaks.outLeft, abs(l));
            peaks.outRight = atLeast(peaks.outRight, abs(r));
            if (outStride == 1) {
                store(outLeft + first, l);
                store(outRight + first, r);
            } else {
                store(outLeft + 2 * first, __builtin_shufflevector(l, r, 0, 4, 1, 5));
                store(outLeft + 2 * first + 4, __builtin_shufflevector(l, r, 2, 6, 3, 7));
            }
        } else {
            const Int4 lanes = lanesBelow(real);
            peaks.outLeft = atLeast(peaks.outLeft, floats(bits(abs(l)) & lanes));
            peaks.outRight = atLeast(peaks.outRight, floats(bits(abs(r)) & lanes));
            for (std::uint32_t j = 0; j < real; ++j) {
                outLeft[(first + j) * outStride] = l[j];
                outRight[(first + j) * outStride] = r[j];
            }
        }
    }
}

template <bool Level, Limit Lim>
void gainBlock(const Frame& f, Block& b) {
    if (b.ramp) {
        gainBlock<true, Level, Lim>(f, b);
    } else {
        gainBlock<false, Level, Lim>(f, b);
    }
}

template <bool Level>
void gainBlock(const Plan& p, const Frame& f, Block& b) {
    switch (p.limit) {
        case Limit::off: gainBlock<Level, Limit::off>(f, b); break;
        case Limit::release: gainBlock<Level, Limit::release>(f, b); break;
        case Limit::on: gainBlock<Level, Limit::on>(f, b); break;
    }
}

// A buffer whose samples pass unchanged: only the splits and the detector run. Groups of four
// frames go through as a pipeline: in turn g the input of group g is read, written and metered
// while the splits step through group g - 1 and the detector through group g - 2, so the vector
// work runs in the recurrences' latency.
template <std::size_t InStride, std::size_t OutStride>
void renderUnity(const Plan& p, Frame& f, Peaks& peaks) {
    const std::uint32_t frames = p.in.frames;
    const std::uint32_t groups = (frames + 3) / 4;
    constexpr std::uint32_t kRing = 4;  // groups in flight, a power of two
    Vec4 inputs[4 * kRing];             // the splits' input, as (left, right, left, right)
    alignas(16) float powers[4 * kRing];
    const float* const inLeft = p.in.left;
    const float* const inRight = p.in.right;
    float* const outLeft = p.out.left;
    float* const outRight = p.out.right;
    Vec4 peakLeft = peaks.inLeft, peakRight = peaks.inRight;
    Vec4 split = f.split;
    const Vec4 coefficient = f.splitCoefficient;
    float meanSquare = f.levelMeanSquare;
    const float smoothing = f.levelSmoothing;
    auto size = [&](std::uint32_t g) { return std::min(4u, frames - 4 * g); };
    for (std::uint32_t g = 0; g < groups + 2; ++g) {
        if (g < groups) {
            const std::uint32_t n = size(g);
            const std::size_t first = std::size_t{4} * g;
            Vec4 xl{}, xr{};
            if (n == 4 && InStride == 1) {
                xl = load(inLeft + first);
                xr = load(inRight + first);
            } else if (n == 4) {
                const Vec4 lo = load(inLeft + 2 * first), hi = load(inLeft + 2 * first + 4);
                xl = __builtin_shufflevector(lo, hi, 0, 2, 4, 6);
                xr = __builtin_shufflevector(lo, hi, 1, 3, 5, 7);
            } else {
                for (std::uint32_t j = 0; j < n; ++j) {
                    xl[j] = inLeft[(first + j) * InStride];
                    xr[j] = inRight[(first + j) * InStride];
                }
            }
            xl = finiteOrZero(xl);
            xr = finiteOrZero(xr);
            peakLeft = atLeast(peakLeft, abs(xl));  // the padding is 0 and changes no maximum
            peakRight = atLeast(peakRight, abs(xr));
            // Every sample of a group is read before any is written, and a group is written
            // before the next is read, so the output may be the input itself.
            if (n == 4 && OutStride == 1) {
                store(outLeft + first, xl);
                store(outRight + first, xr);
            } else if (n == 4) {
                store(outLeft + 2 * first, __builtin_shufflevector(xl, xr, 0, 4, 1, 5));
                store(outLeft + 2 * first + 4, __builtin_shufflevector(xl, xr, 2, 6, 3, 7));
            } else {
                for (std::uint32_t j = 0; j < n; ++j) {
                    outLeft[(first + j) * OutStride] = xl[j];
                    outRight[(first + j) * OutStride] = xr[j];
                }
            }
            const Vec4 l = clampSample(xl), r = clampSample(xr);
            const std::uint32_t at = 4 * (g % kRing);
            inputs[at + 0] = __builtin_shufflevector(l, r, 0, 4, 0, 4);
            inputs[at + 1] = __builtin_shufflevector(l, r, 1, 5, 1, 5);
            inputs[at + 2] = __builtin_shufflevector(l, r, 2, 6, 2, 6);
            inputs[at + 3] = __builtin_shufflevector(l, r, 3, 7, 3, 7);
            store(powers + at, splat(0.5f) * (l * l + r * r));
        }
        if (g >= 1 && g - 1 < groups) {
            const std::uint32_t at = 4 * ((g - 1) % kRing), n = size(g - 1);
            if (n == 4) {
                for (std::uint32_t j = 0; j < 4; ++j) splitStep(split, coefficient, inputs[at + j]);
            } else {
                for (std::uint32_t j = 0; j < n; ++j) splitStep(split, coefficient, inputs[at + j]);
            }
        }
        if (g >= 2) {
            const std::uint32_t at = 4 * ((g - 2) % kRing), n = size(g - 2);
            if (n == 4) {
                for (std::uint32_t j = 0; j < 4; ++j) detectorStep(meanSquare, smoothing, powers[at + j]);
            } else {
                for (std::uint32_t j = 0; j < n; ++j) detectorStep(meanSquare, smoothing, powers[at + j]);
            }
        }
    }
    f.split = split;
    f.levelMeanSquare = meanSquare;
    peaks.inLeft = peaks.outLeft = peakLeft;  // the output is the input
    peaks.inRight = peaks.outRight = peakRight;
}

// Renders the whole buffer: pass k reads block k, runs the four recurrences on blocks k to k - 3,
// and finishes each block's vector work as soon as the recurrence before it is done.
Peaks renderBuffer(const Plan& p, Frame& f) {
    if (p.unity) {
        Peaks peaks;
        if (p.in.stride == 1) {
            p.out.stride == 1 ? renderUnity<1, 1>(p, f, peaks) : renderUnity<1, 2>(p, f, peaks);
        } else {
            p.out.stride == 1 ? renderUnity<2, 1>(p, f, peaks) : renderUnity<2, 2>(p, f, peaks);
        }
        return peaks;
    }
    const std::uint32_t frames = p.in.frames;
    const std::uint32_t blockCount = (frames + kBlock - 1) / kBlock;
    Block blocks[kStages];
    Peaks peaks;
    // The block that stage `stage` works on in pass k, or null.
    auto at = [&](std::uint32_t k, std::uint32_t stage) -> Block* {
        return k >= stage && k - stage < blockCount ? &blocks[(k - stage) % kStages] : nullptr;
    };
    for (std::uint32_t k = 0; k < blockCount + kStages - 1; ++k) {
        if (Block* const input = at(k, 0)) {
            Block& b = *input;
            b.begin = k * kBlock;
            b.frames = std::min(kBlock, frames - b.begin);
            b.ramp = b.begin < p.rampFrames;
            if (b.ramp) rampBlock(f, b);
            // After the ramps the bands stay as they are for the rest of the buffer.
            b.flat = !b.ramp && f.band[0] == 1.0f && f.band[1] == 1.0f && f.band[2] == 1.0f;
            inputBlock(p, b, peaks);
        }
        runChains(f, Chains{at(k, 0), at(k, 1), p.level ? at(k, 2) : nullptr,
                            p.limit != Limit::off ? at(k, 3) : nullptr});
        if (Block* const b = at(k, 0); b != nullptr && !b->flat) {
            if (b->ramp) {
                mixBlock<Shape::ramp>(f, *b);
            } else {
                mixBlock<Shape::constant>(f, *b);
            }
        }
        if (Block* const b = at(k, 1); b != nullptr && p.level) targetBlock(p, *b);
        if (Block* const b = at(k, 2)) {
            if (p.level) {
                gainBlock<true>(p, f, *b);
            } else {
                gainBlock<false>(p, f, *b);
            }
        }
        if (Block* const b = at(k, 3)) {
            if (p.limit != Limit::off) {
                outputBlock<true>(p, *b, peaks);
            } else {
                outputBlock<false>(p, *b, peaks);
            }
        }
    }
    return peaks;
}

// Raises a meter by what its buffer list held: one buffer per channel, or one for both.
void meterPeaks(MeterState* meter, const StereoBufferView& view, Vec4 left, Vec4 right) {
    auto largest = [](Vec4 v) { return std::max(std::max(v[0], v[1]), std::max(v[2], v[3])); };
    if (view.stride == 1) {
        raisePeak(meter, largest(left));
        raisePeak(meter, largest(right));
    } else {
        raisePeak(meter, largest(atLeast(left, right)));
    }
}

}  // namespace

std::uint32_t renderGainWord(float gain) {
    if (!std::isfinite(gain)) return 0;
    return static_cast<std::uint32_t>(std::clamp(gain, 0.0f, 1.0f) * 1'000'000.0f);
}

std::uint32_t renderBalanceWord(float balance) {
    if (!std::isfinite(balance)) return 1'000'000;
    return static_cast<std::uint32_t>(std::lround((std::clamp(balance, -1.0f, 1.0f) + 1.0f) * 1'000'000.0f));
}

std::uint32_t renderEqualizerWord(float lowDB, float midDB, float highDB) {
    auto band = [](float dB) -> std::uint32_t {
        if (!std::isfinite(dB)) return 512;
        return static_cast<std::uint32_t>(std::lround(std::pow(10.0, std::clamp(dB, -6.0f, 6.0f) / 20.0) * 512.0));
    };
    return band(lowDB) | band(midDB) << 10 | band(highDB) << 20;
}

std::uint32_t renderLimiterWord(bool enabled, float ceilingDB, float releaseMS) {
    const std::uint32_t ceiling =
        std::isfinite(ceilingDB)
            ? static_cast<std::uint32_t>(std::pow(10.0, std::clamp(ceilingDB, -12.0f, -1.0f) / 20.0) * 1024.0)
            : 912;
    const std::uint32_t release =
        std::isfinite(releaseMS) ? static_cast<std::uint32_t>(std::lround(std::clamp(releaseMS, 50.0f, 1000.0f)))
                                 : 250;
    return (enabled ? 1u << 31 : 0u) | ceiling | release << 10;
}

RenderState* renderCreate(double sampleRate, float gain) {
    if (!std::isfinite(sampleRate) || sampleRate < 8'000 || sampleRate > 192'000) return nullptr;
    auto* s = new (std::nothrow) RenderState();
    if (s == nullptr) return nullptr;
    s->inputMeter = meterCreate();
    s->outputMeter = meterCreate();
    if (s->inputMeter == nullptr || s->outputMeter == nullptr) {
        renderFree(s);
        return nullptr;
    }
    const float g = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 0.0f;
    s->gainWord.store(static_cast<std::uint32_t>(g * 1'000'000.0f), std::memory_order_relaxed);
    s->gainCurrent = s->gainTarget = g;
    s->balanceWord.store(1'000'000, std::memory_order_relaxed);
    s->levelGain = 1.0f;
    s->limiterGain = 1.0f;
    s->equalizerWord.store(kUnityEqualizerWord, std::memory_order_relaxed);
    s->lastEqualizerWord = kUnityEqualizerWord;
    for (int k = 0; k < 3; ++k) s->bandCurrent[k] = s->bandTarget[k] = 1.0f;

    const auto f = static_cast<float>(sampleRate);
    s->levelSmoothing = oneMinusExpNeg(1.0 / (f * 0.1));
    s->levelAttack = oneMinusExpNeg(1.0 / (f * 0.05));
    s->levelRelease = oneMinusExpNeg(1.0 / (f * 1.5));
    s->lowSplitCoefficient = oneMinusExpNeg(1256.6371 / f);    // 2 pi x 200 Hz
    s->highSplitCoefficient = oneMinusExpNeg(25132.742 / f);   // 2 pi x 4000 Hz
    s->secondsPerFrame = 1.0f / f;
    s->limiterReleaseStep = (1.0f / f) * 1000.0f / 250.0f;
    s->rampLength = static_cast<std::uint32_t>(std::trunc(sampleRate * 0.005));
    return s;
}

void renderFree(RenderState* state) {
    if (state == nullptr) return;
    meterFree(state->inputMeter);
    meterFree(state->outputMeter);
    delete state;
}

void setRenderGain(RenderState* s, float gain) { s->gainWord.store(renderGainWord(gain), std::memory_order_relaxed); }

void setRenderBalance(RenderState* s, float balance) {
    s->balanceWord.store(renderBalanceWord(balance), std::memory_order_relaxed);
}

void setRenderEqualizer(RenderState* s, float lowDB, float midDB, float highDB) {
    s->equalizerWord.store(renderEqualizerWord(lowDB, midDB, highDB), std::memory_order_relaxed);
}

void setRenderLimiter(RenderState* s, bool enabled, float ceilingDB, float releaseMS) {
    s->limiterWord.store(renderLimiterWord(enabled, ceilingDB, releaseMS), std::memory_order_relaxed);
}

void setRenderLeveling(RenderState* s, std::uint32_t on) { s->levelingWord.store(on, std::memory_order_relaxed); }

float readRenderInputPeak(RenderState* s) { return readMeterPeak(s->inputMeter); }
float readRenderOutputPeak(RenderState* s) { return readMeterPeak(s->outputMeter); }
std::uint32_t readRenderCallCount(RenderState* s) { return s->callCount.exchange(0, std::memory_order_relaxed); }
bool renderHasFailed(const RenderState* s) { return s->failed.load(std::memory_order_relaxed) != 0; }

bool enableRenderAnalysis(RenderState* s) { return enableAnalysis(s->inputMeter); }
void disableRenderAnalysis(RenderState* s) { disableAnalysis(s->inputMeter); }
std::uint32_t readRenderAnalysis(RenderState* s, float* destination, std::uint32_t maximum, bool& overflowed) {
    return readAnalysis(s->inputMeter, destination, maximum, overflowed);
}

bool renderProcess(RenderState* s, const AudioBufferList* input, AudioBufferList* output) {
    s->callCount.fetch_add(1, std::memory_order_relaxed);
    if (s->failed.load(std::memory_order_relaxed) != 0) return fail(s, output);
    StereoBufferView in, out;
    if (!viewStereoBuffers(input, in) || !viewStereoBuffers(output, out) || in.frames != out.frames) {
        return fail(s, output);
    }
    pushAnalysis(s->inputMeter, input);

    const bool levelingOn = pickUpParameters(s) != 0;
    const bool limiting = levelingOn || s->limiterEnabled != 0;

    Frame f{s->gainCurrent,    s->gainTarget,    s->gainStep,     s->balanceCurrent, s->balanceTarget,
            s->balanceStep,    s->gainRampLeft,  s->balanceRampLeft, s->bandRampLeft,
            {s->bandCurrent[0], s->bandCurrent[1], s->bandCurrent[2]},
            {s->bandTarget[0], s->bandTarget[1], s->bandTarget[2]},
            {s->bandStep[0], s->bandStep[1], s->bandStep[2]},
            Vec4{s->lowSplit[0], s->lowSplit[1], s->highSplit[0], s->highSplit[1]},
            Vec4{s->lowSplitCoefficient, s->lowSplitCoefficient, s->highSplitCoefficient, s->highSplitCoefficient},
            s->levelMeanSquare,     s->levelGain,     s->levelSmoothing, s->levelAttack, s->levelRelease,
            s->limiterGain,
            s->limiterEnabled != 0 ? s->limiterCeiling : kLevelingSafetyCeiling,
            s->limiterReleaseStep};

    // Frames while any ramp runs, then the steady rest of the buffer with constant parameters.
    Plan plan{in, out, levelingOn, levelingOn || f.levelGain != 1.0f,
              limiting ? Limit::on : f.limiterGain < 1.0f ? Limit::release : Limit::off, false,
              std::min(in.frames, std::max({f.gainRampLeft, f.balanceRampLeft, f.bandRampLeft}))};
    plan.unity = plan.rampFrames == 0 && !plan.level && plan.limit == Limit::off && f.gainCurrent == 1.0f &&
                 f.balanceCurrent == 0.0f && f.band[0] == 1.0f && f.band[1] == 1.0f && f.band[2] == 1.0f;
    const Peaks peaks = renderBuffer(plan, f);
    meterPeaks(s->inputMeter, in, peaks.inLeft, peaks.inRight);

    s->gainCurrent = f.gainCurrent;
    s->balanceCurrent = f.balanceCurrent;
    s->gainRampLeft = f.gainRampLeft;
    s->balanceRampLeft = f.balanceRampLeft;
    s->bandRampLeft = f.bandRampLeft;
    for (int k = 0; k < 3; ++k) s->bandCurrent[k] = f.band[k];
    for (int c = 0; c < 2; ++c) {
        s->lowSplit[c] = f.split[c];
        s->highSplit[c] = f.split[2 + c];
    }
    s->levelMeanSquare = f.levelMeanSquare;
    s->levelGain = f.levelGain;
    s->limiterGain = f.limiterGain;

    meterPeaks(s->outputMeter, out, peaks.outLeft, peaks.outRight);
    return true;
}

std::int32_t controlIOProc(AudioObjectID, const AudioTimeStamp*, const AudioBufferList* inputData,
                           const AudioTimeStamp*, AudioBufferList* outputData, const AudioTimeStamp*,
                           void* clientData) {
    if (auto* s = static_cast<RenderState*>(clientData)) renderProcess(s, inputData, outputData);
    return 0;
}

}  // namespace tonlark
