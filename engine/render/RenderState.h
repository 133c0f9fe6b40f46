#pragma once

#include <atomic>
#include <cstdint>

#include "engine/render/AudioBufferList.h"
#include "engine/render/MeterState.h"

namespace tonlark {

// The real-time record of a controlled session or of the software master.
//
// The main thread changes the render through whole 32-bit parameter words (the setters below);
// the IO thread compares each word with the value it last picked up once at the start of every
// buffer. Gain, balance and equaliser changes ramp over 5 ms; limiter changes apply at once.
//
// Parameter words:
//   gainWord       linear gain x 1,000,000 (0 ... 1,000,000)
//   balanceWord    (balance + 1) x 1,000,000 (0 ... 2,000,000, centre 1,000,000)
//   equalizerWord  bits 0-9 low, 10-19 mid, 20-29 high band: linear gain x 512 (unity 512)
//   limiterWord    bits 0-9 ceiling, linear amplitude x 1024; bits 10-19 release in ms;
//                  bit 31 enabled
//   levelingWord   non-zero: leveling on
//
// Fields not marked atomic belong to the IO thread (after `renderCreate` has set them).
struct RenderState {
    MeterState* inputMeter = nullptr;   // the tapped input signal
    MeterState* outputMeter = nullptr;  // the rendered output
    std::atomic<std::uint32_t> gainWord{0};
    std::atomic<std::uint32_t> balanceWord{0};
    std::atomic<std::uint32_t> callCount{0};  // buffers since the last read
    std::atomic<std::uint32_t> failed{0};     // sticky: once set, every buffer is silent
    std::atomic<std::uint32_t> equalizerWord{0};
    std::atomic<std::uint32_t> limiterWord{0};
    std::atomic<std::uint32_t> levelingWord{0};
    float levelMeanSquare = 0;  // smoothed mean square of the equalised frame
    float levelGain = 0;        // current leveling gain
    float levelSmoothing = 0;   // detector coefficient, 0.1 s
    float levelAttack = 0;      // while the leveling gain falls, 0.05 s
    float levelRelease = 0;     // while the leveling gain rises, 1.5 s
    float gainCurrent = 0, gainTarget = 0, gainStep = 0;
    float balanceCurrent = 0, balanceTarget = 0, balanceStep = 0;  // -1 ... 1
    std::uint32_t balanceRampLeft = 0;
    std::uint32_t rampLength = 0;  // frames in a ramp: trunc(rate x 0.005)
    std::uint32_t gainRampLeft = 0;
    float bandCurrent[3] = {};  // low, mid, high: linear
    float bandTarget[3] = {};
    float bandStep[3] = {};
    float lowSplit[2] = {};   // one-pole low-pass at 200 Hz, left and right
    float highSplit[2] = {};  // one-pole low-pass at 4 kHz, left and right
    float lowSplitCoefficient = 0, highSplitCoefficient = 0;
    std::uint32_t bandRampLeft = 0;
    std::uint32_t lastEqualizerWord = 0;
    float limiterGain = 0;         // <= 1
    float limiterCeiling = 0;      // linear, from the limiter word
    float limiterReleaseStep = 0;  // largest rise of limiterGain per frame
    float secondsPerFrame = 0;
    std::uint32_t lastLimiterWord = 0;
    std::uint8_t limiterEnabled = 0;
};

// The equaliser word with every band at unity.
inline constexpr std::uint32_t kUnityEqualizerWord = 0x20080200;

// Main thread. Null for a rate outside 8,000 ... 192,000 Hz, a non-finite rate, or when an
// allocation fails.
RenderState* renderCreate(double sampleRate, float gain);
// Frees both meters (with their rings) and the state. Only once the IO procedure can no longer run.
void renderFree(RenderState* state);

// Main thread, any time. Each stores one whole parameter word; out-of-range values are clamped
// and non-finite ones take the documented fallback.
void setRenderGain(RenderState* state, float gain);          // 0 ... 1; non-finite: 0
void setRenderBalance(RenderState* state, float balance);    // -1 ... 1; non-finite: centre
void setRenderEqualizer(RenderState* state, float lowDB, float midDB, float highDB);  // -6 ... +6
void setRenderLimiter(RenderState* state, bool enabled, float ceilingDB, float releaseMS);
void setRenderLeveling(RenderState* state, std::uint32_t on);

// The words the setters store, for whoever needs to compare without a state.
std::uint32_t renderGainWord(float gain);
std::uint32_t renderBalanceWord(float balance);
std::uint32_t renderEqualizerWord(float lowDB, float midDB, float highDB);
std::uint32_t renderLimiterWord(bool enabled, float ceilingDB, float releaseMS);

// Main thread: take and reset.
float readRenderInputPeak(RenderState* state);
float readRenderOutputPeak(RenderState* state);
std::uint32_t readRenderCallCount(RenderState* state);
bool renderHasFailed(const RenderState* state);

// The analysis ring of the input meter (the tapped signal, before the user's gain).
bool enableRenderAnalysis(RenderState* state);
void disableRenderAnalysis(RenderState* state);
std::uint32_t readRenderAnalysis(RenderState* state, float* destination, std::uint32_t maximum,
                                 bool& overflowed);

// IO thread: renders one buffer from `input` to `output`. Returns false, silences the output and
// sets the sticky failure when a layout is unusable or the frame counts differ (and on every
// buffer after that).
bool renderProcess(RenderState* state, const AudioBufferList* input, AudioBufferList* output);

// The IO procedure of a controlled or master session; client data is a `RenderState`. Always 0.
std::int32_t controlIOProc(AudioObjectID device, const AudioTimeStamp* now, const AudioBufferList* inputData,
                           const AudioTimeStamp* inputTime, AudioBufferList* outputData,
                           const AudioTimeStamp* outputTime, void* clientData);

}  // namespace tonlark
