// Cost of one 512-frame stereo buffer at 48 kHz through the render procedure, in its main modes,
// against two floors over the same buffer: a plain copy, and a one-pole low-pass per channel
// (the loop-carried latency of a per-frame recurrence). A summary of ratios is printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/render/RenderState.h"

namespace {

using namespace tonlark;

constexpr std::uint32_t kFrames = 512;
constexpr double kRate = 48'000;

// An interleaved stereo buffer list over its own samples. Output buffers start `offset` floats
// into their storage, so that input and output never sit a multiple of 4 KiB apart (which would
// measure the processor's address aliasing instead of the code).
struct Interleaved {
    explicit Interleaved(std::size_t offset = 0)
        : storage(kFrames * 2 + offset), samples(storage.data() + offset, kFrames * 2) {}
    Interleaved(const Interleaved&) = delete;
    std::vector<float> storage;
    std::span<float> samples;
    AudioBuffer buffer{2, kFrames * 8, samples.data()};
    AudioBufferList list{1, &buffer};
};
constexpr std::size_t kOutputOffset = 48;

void fillSignal(Interleaved& b) {
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        const double t = i / kRate;
        b.samples[2 * i] = static_cast<float>(0.6 * std::sin(2 * M_PI * 220 * t) + 0.3 * std::sin(2 * M_PI * 3100 * t));
        b.samples[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * 330 * t + 1) + 0.2 * std::sin(2 * M_PI * 7000 * t));
    }
}

void everythingOn(RenderState* s) {
    setRenderGain(s, 0.7f);
    setRenderBalance(s, -0.3f);
    setRenderEqualizer(s, 4, -2, 3);
    setRenderLimiter(s, true, -3, 200);
    setRenderLeveling(s, 1);
}

enum class Mode { passThrough, equalizer, everything, ramp, afterSilence };

void BM_Render(benchmark::State& state, Mode mode) {
    RenderState* s = renderCreate(kRate, 1.0f);
    Interleaved in, out(kOutputOffset);
    fillSignal(in);
    if (mode == Mode::equalizer) setRenderEqualizer(s, 4, -2, 3);
    if (mode == Mode::everything || mode == Mode::afterSilence || mode == Mode::ramp) everythingOn(s);
    for (int i = 0; i < 200; ++i) renderProcess(s, &in.list, &out.list);  // settle
    if (mode == Mode::afterSilence) {
        // Loud signal, then a minute of digital silence: every filter has decayed as far as it can.
        std::fill(in.samples.begin(), in.samples.end(), 0.0f);
        for (int i = 0; i < 60 * 48'000 / 512; ++i) renderProcess(s, &in.list, &out.list);
    }
    bool high = false;
    for (auto _ : state) {
        if (mode == Mode::ramp) {
            // Every buffer starts a new 240-frame ramp of gain, balance and equaliser.
            high = !high;
            setRenderGain(s, high ? 0.8f : 0.6f);
            setRenderBalance(s, high ? -0.3f : 0.2f);
            setRenderEqualizer(s, high ? 4.0f : 2.0f, -2, 3);
        }
        renderProcess(s, &in.list, &out.list);
        benchmark::DoNotOptimize(out.samples.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    renderFree(s);
}

void BM_FloorCopy(benchmark::State& state) {
    Interleaved in, out(kOutputOffset);
    fillSignal(in);
    for (auto _ : state) {
        const float* src = in.samples.data();
        float* dst = out.samples.data();
        benchmark::DoNotOptimize(src);
        std::memcpy(dst, src, kFrames * 2 * sizeof(float));
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
}

// One one-pole low-pass per channel, carried across buffers like the render's filters.
// `silence`: the input is zero after a loud start, and nothing flushes the decaying state.
void onePoleFloor(benchmark::State& state, bool silence) {
    Interleaved in, out(kOutputOffset);
    fillSignal(in);
    const float a = static_cast<float>(1 - std::exp(-2 * M_PI * 200 / kRate));
    float y[2] = {0.5f, -0.5f};
    auto pass = [&] {
        const float* src = in.samples.data();
        float* dst = out.samples.data();
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            for (int c = 0; c < 2; ++c) {
                y[c] += a * (src[2 * i + c] - y[c]);
                dst[2 * i + c] = y[c];
            }
        }
    };
    if (silence) {
        std::fill(in.samples.begin(), in.samples.end(), 0.0f);
        for (int i = 0; i < 2000; ++i) pass();  // decays into subnormal numbers and stays there
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(in.samples.data());
        pass();
        benchmark::DoNotOptimize(out.samples.data());
        benchmark::ClobberMemory();
    }
    state.counters["state"] = y[0];
}

BENCHMARK_CAPTURE(BM_Render, PassThrough, Mode::passThrough);
BENCHMARK_CAPTURE(BM_Render, EqualizerOnly, Mode::equalizer);
BENCHMARK_CAPTURE(BM_Render, EverythingOn, Mode::everything);
BENCHMARK_CAPTURE(BM_Render, RampInProgress, Mode::ramp);
BENCHMARK_CAPTURE(BM_Render, EverythingOnAfterLongSilence, Mode::afterSilence);
BENCHMARK(BM_FloorCopy);
BENCHMARK_CAPTURE(onePoleFloor, BM_FloorOnePole, false);
BENCHMARK_CAPTURE(onePoleFloor, BM_FloorOnePoleUnguardedAfterSilence, true);

// Prints the ordinary table, remembering each benchmark's time per buffer in every repetition.
class SummaryReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> times;  // in the reporter's time unit (ns)
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Five repetitions unless told otherwise.
    // Repetitions of different benchmarks interleave in random order, so that a floor and the
    // render it is compared with see the same share of a busy machine.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5", interleaving = "--benchmark_enable_random_interleaving=true";
    auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]).rfind(flag, 0) == 0) return true;
        }
        return false;
    };
    if (!given("--benchmark_repetitions")) args.push_back(repetitions.data());
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleaving.data());
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto copy = reporter.times.find("BM_FloorCopy");
    const auto pole = reporter.times.find("onePoleFloor/BM_FloorOnePole");
    if (copy == reporter.times.end() || pole == reporter.times.end()) return 0;
    // The machine may be busy with other work: the median of the repetitions is the figure, the
    // fastest repetition the least disturbed one.
    const double copyNs = median(copy->second), poleNs = median(pole->second);
    std::printf("\nPer 512-frame stereo buffer at 48 kHz (CPU time; median and fastest of %zu repetitions):\n",
                pole->second.size());
    std::printf("%-48s %10s %10s %8s %12s %12s\n", "benchmark", "median ns", "fastest ns", "x copy", "x one-pole",
                "fastest x");
    for (const auto& [name, ns] : reporter.times) {
        const double m = median(ns);
        const double fastest = *std::min_element(ns.begin(), ns.end());
        const double poleFastest = *std::min_element(pole->second.begin(), pole->second.end());
        std::printf("%-48s %10.1f %10.1f %8.1f %12.2f %12.2f\n", name.c_str(), m, fastest, m / copyNs, m / poleNs,
                    fastest / poleFastest);
    }
    return 0;
}
