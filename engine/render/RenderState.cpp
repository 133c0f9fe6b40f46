#include "engine/render/RenderState.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/render/StereoBufferView.h"

namespace tonlark {
namespace {

constexpr float kSplitFloor = 1e-20f;         // filter states below this are flushed to 0
constexpr float kLevelingTargetRms = 0.1f;    // -20 dBFS
constexpr float kLevelingMinGain = 0.1f;      // at most 20 dB of cut
constexpr float kLevelingMaxGain = 2.0f;      // at most 6 dB of boost
constexpr float kLevelingFloor = 0.0001f;     // mean square below which leveling holds unity
constexpr float kLevelingSafetyCeiling = 0.891f;  // about -1 dBFS while only leveling limits

// Branch-free forms: NaN fails the comparison, infinities exceed the largest float.
inline float finiteOrZero(float x) { return std::fabs(x) <= FLT_MAX ? x : 0.0f; }
inline float clampSample(float x) { return std::min(std::max(x, -8.0f), 8.0f); }

// The next float after the positive `from` in the direction of `to` (which differs from it).
inline float towards(float from, float to) {
    const auto bits = std::bit_cast<std::uint32_t>(from);
    return std::bit_cast<float>(to > from ? bits + 1 : bits - 1);
}

// The next float below the positive `x`.
inline float below(float x) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) - 1); }

// 1 - e^(-x), accurate also for the tiny x of long time constants.
inline float oneMinusExpNeg(double x) { return static_cast<float>(-std::expm1(-x)); }

void meterBuffers(MeterState* meter, const AudioBufferList* list) {
    for (std::uint32_t b = 0; b < list->numberBuffers; ++b) {
        const AudioBuffer& buffer = list->buffers[b];
        if (buffer.data != nullptr) {
            updatePeak(meter, static_cast<const float*>(buffer.data), buffer.dataByteSize / 4);
        }
    }
}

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

// Four floats that the compiler keeps in one vector register: the four one-pole splits (two
// frequencies, two channels) run side by side as single vector operations.
using Vec4 = float __attribute__((vector_size(16)));

// What the limiter does in a stretch of frames.
enum class Limit {
    off,      // not limiting and the limiter gain is at 1: the step is skipped
    release,  // not limiting but the limiter gain is below 1: it releases towards 1
    on,       // leveling or the limiter is on
};

// The IO thread's working copy of the state, kept in registers across a stretch of frames.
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

// Renders frames [begin, end). `Ramp`: a ramp may run; otherwise the bands are constant and
// `Flat` says whether they are all at unity. `Level`: leveling is on or its gain is still away from
// 1 (otherwise the leveling gain is exactly 1 and stays there). `Unity`: no ramp, flat, no
// leveling or limiter, gain exactly 1 and balance exactly 0, so each sample passes unchanged.
// The splits and the leveling detector always run.
template <bool Ramp, bool Flat, bool Level, Limit Lim, bool Unity = false>
void renderFrames(Frame& state, bool levelingOn, const StereoBufferView& input, const StereoBufferView& output,
                  std::uint32_t begin, std::uint32_t end) {
    // Local copies: the output samples cannot alias them, so they stay in registers.
    Frame f = state;
    const float* const inLeft = input.left;
    const float* const inRight = input.right;
    float* const outLeft = output.left;
    float* const outRight = output.right;
    const std::size_t inStride = input.stride, outStride = output.stride;
    const Vec4 kLowest = {-8, -8, -8, -8}, kHighest = {8, 8, 8, 8}, kZero = {0, 0, 0, 0};
    const Vec4 kFloor = {kSplitFloor, kSplitFloor, kSplitFloor, kSplitFloor};
    float norm = 1.0f;
    if constexpr (!Ramp && !Flat) {
        const float gl = f.band[0], gm = f.band[1], gh = f.band[2];
        norm = 1.0f / std::max(std::fabs(gl - gm) + std::fabs(gm - gh) + gh, 1.0f);
    }
    for (std::uint32_t i = begin; i < end; ++i) {
        bool flat = Flat;
        if constexpr (Ramp) {
            if (f.balanceRampLeft != 0) {
                f.balanceCurrent = --f.balanceRampLeft == 0 ? f.balanceTarget : f.balanceCurrent + f.balanceStep;
            }
            if (f.gainRampLeft != 0) {
                f.gainCurrent = --f.gainRampLeft == 0 ? f.gainTarget : f.gainCurrent + f.gainStep;
            }
            if (f.bandRampLeft != 0) {
                if (--f.bandRampLeft == 0) {
                    for (int k = 0; k < 3; ++k) f.band[k] = f.bandTarget[k];
                } else {
                    for (int k = 0; k < 3; ++k) f.band[k] += f.bandStep[k];
                }
            }
            flat = f.band[0] == 1.0f && f.band[1] == 1.0f && f.band[2] == 1.0f;
            norm = 1.0f / std::max(std::fabs(f.band[0] - f.band[1]) + std::fabs(f.band[1] - f.band[2]) + f.band[2],
                                   1.0f);
        }
        const float lowWeight = f.band[0] - f.band[1];
        const float midWeight = f.band[1] - f.band[2];
        const float highWeight = f.band[2];

        const std::size_t at = i * inStride;
        const float x[2] = {finiteOrZero(inLeft[at]), finiteOrZero(inRight[at])};
        Vec4 xc = {x[0], x[1], x[0], x[1]};
        xc = xc < kLowest ? kLowest : xc;
        xc = xc > kHighest ? kHighest : xc;
        const Vec4 v = f.split + f.splitCoefficient * (xc - f.split);
        const Vec4 magnitude = v < kZero ? -v : v;
        f.split = magnitude < kFloor ? kZero : v;
        float y[2];
        for (int c = 0; c < 2; ++c) {
            y[c] = flat ? x[c] : norm * (lowWeight * f.split[c] + midWeight * f.split[2 + c] + highWeight * xc[c]);
        }

        const float yl = clampSample(y[0]), yr = clampSample(y[1]);
        f.levelMeanSquare += f.levelSmoothing * (0.5f * (yl * yl + yr * yr) - f.levelMeanSquare);
        if (f.levelMeanSquare < kSplitFloor) f.levelMeanSquare = 0.0f;  // never decays into subnormals
        if constexpr (Level) {
            float target = 1.0f;
            if (levelingOn && f.levelMeanSquare > kLevelingFloor) {
                target = std::min(std::max(kLevelingTargetRms / std::sqrt(f.levelMeanSquare), kLevelingMinGain),
                                  kLevelingMaxGain);
            }
            const float k = target < f.levelGain ? f.levelAttack : f.levelRelease;
            const float moved = f.levelGain + k * (target - f.levelGain);
            // Near its goal a step can round away to nothing (the 1.5 s release stalls 0.2 % below
            // unity in 32-bit floats); keep creeping by one unit in the last place instead.
            f.levelGain = moved != f.levelGain || moved == target ? moved : towards(moved, target);
            if (std::fabs(1.0f - f.levelGain) < 0.000001f) f.levelGain = 1.0f;
        }

        if constexpr (Unity) {
            const std::size_t to = i * outStride;
            outLeft[to] = y[0];
            outRight[to] = y[1];
            continue;
        }
        const float g = Level ? f.gainCurrent * f.levelGain : f.gainCurrent;
        float left = y[0] * g * (1.0f - std::max(f.balanceCurrent, 0.0f));
        float right = y[1] * g * (1.0f + std::min(f.balanceCurrent, 0.0f));

        if constexpr (Lim != Limit::off) {
            float t = 1.0f;
            if constexpr (Lim == Limit::on) {
                const float peak = std::max(std::fabs(left), std::fabs(right));
                t = peak > f.ceiling ? f.ceiling / peak : 1.0f;
                // The rounded quotient can bring the peak one unit in the last place above the
                // ceiling; one unit less never does.
                t = peak * t > f.ceiling ? below(t) : t;
            }
            // An instant attack when t is below the gain, else a rise of at most one release step:
            // both are this minimum, since t < gain < gain + step.
            f.limiterGain = std::min(t, f.limiterGain + f.releaseStep);
            left *= f.limiterGain;
            right *= f.limiterGain;
        }

        const std::size_t to = i * outStride;
        outLeft[to] = finiteOrZero(left);
        outRight[to] = finiteOrZero(right);
    }
    state = f;
}

using StretchRenderer = void (*)(Frame&, bool, const StereoBufferView&, const StereoBufferView&, std::uint32_t,
                                 std::uint32_t);

template <bool Ramp, bool Flat, bool Level>
StretchRenderer pickLimit(Limit lim) {
    switch (lim) {
        case Limit::off: return &renderFrames<Ramp, Flat, Level, Limit::off>;
        case Limit::release: return &renderFrames<Ramp, Flat, Level, Limit::release>;
        case Limit::on: break;
    }
    return &renderFrames<Ramp, Flat, Level, Limit::on>;
}

template <bool Ramp, bool Flat>
StretchRenderer pickLevel(bool level, Limit lim) {
    return level ? pickLimit<Ramp, Flat, true>(lim) : pickLimit<Ramp, Flat, false>(lim);
}

StretchRenderer pick(bool ramp, bool flat, bool level, Limit lim, bool unity) {
    if (ramp) return pickLevel<true, false>(level, lim);
    if (unity && flat && !level && lim == Limit::off) return &renderFrames<false, true, false, Limit::off, true>;
    return flat ? pickLevel<false, true>(level, lim) : pickLevel<false, false>(level, lim);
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
    meterBuffers(s->inputMeter, input);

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
    const std::uint32_t rampFrames =
        std::min(in.frames, std::max({f.gainRampLeft, f.balanceRampLeft, f.bandRampLeft}));
    auto limitMode = [&] { return limiting ? Limit::on : f.limiterGain < 1.0f ? Limit::release : Limit::off; };
    auto levelActive = [&] { return levelingOn || f.levelGain != 1.0f; };
    if (rampFrames != 0) pick(true, false, levelActive(), limitMode(), false)(f, levelingOn, in, out, 0, rampFrames);
    if (rampFrames != in.frames) {
        const bool flat = f.band[0] == 1.0f && f.band[1] == 1.0f && f.band[2] == 1.0f;
        const bool unity = f.gainCurrent == 1.0f && f.balanceCurrent == 0.0f;
        pick(false, flat, levelActive(), limitMode(), unity)(f, levelingOn, in, out, rampFrames, in.frames);
    }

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

    meterBuffers(s->outputMeter, output);
    return true;
}

std::int32_t controlIOProc(AudioObjectID, const AudioTimeStamp*, const AudioBufferList* inputData,
                           const AudioTimeStamp*, AudioBufferList* outputData, const AudioTimeStamp*,
                           void* clientData) {
    if (auto* s = static_cast<RenderState*>(clientData)) renderProcess(s, inputData, outputData);
    return 0;
}

}  // namespace tonlark
