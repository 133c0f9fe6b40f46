// Cost of one IO cycle of the PipeWire filter's callback at 48 kHz: the port buffers handed to the
// render procedure (control) or the meter procedure (metering), at 256 and 1024 frames per cycle.
// Run by hand: build/release/bench/audio/pipewire_cycle_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/render/MeterState.h"
#include "engine/render/RenderState.h"
#include "platform/audio/pipewire/PipeWireCycle.h"

namespace {

using namespace tonlark;

// Fills two input ports with sine waves, points a PipeWireCycle at an IO procedure and its state,
// and times repeated calls of run. The state is created before the loop and freed after the last
// run, because the cycle holds a plain pointer to it. The control benchmark has two modes: the
// settings renderCreate leaves, or balance, equalizer, limiter and leveling set on top.
constexpr double kRate = 48'000;

struct Ports {
    // The extra floats make room for the shifted starts in `out`: for 256 frames outLeft holds 304
    // floats and its port begins at index 48, which leaves exactly 256.
    explicit Ports(std::uint32_t frames) : left(frames), right(frames), outLeft(frames + 48), outRight(frames + 96) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            left[i] = 0.5f * float(std::sin(2 * M_PI * 440 * i / kRate));
            right[i] = 0.4f * float(std::sin(2 * M_PI * 660 * i / kRate));
        }
    }
    std::vector<float> left, right, outLeft, outRight;
    // These pointers need the vectors above to be constructed first, so the declaration order
    // matters. A copied Ports would still point into the original's samples.
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data() + 48, outRight.data() + 96};
};

enum class Mode { unity, everyStage };

void BM_ControlCycle(benchmark::State& state, Mode mode) {
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    Ports ports(frames);
    RenderState* render = renderCreate(kRate, 0.8f);
    if (mode == Mode::everyStage) {
        setRenderBalance(render, -0.3f);
        setRenderEqualizer(render, 3, -2, 4);
        setRenderLimiter(render, true, -3, 250);
        setRenderLeveling(render, 1);
    }
    PipeWireCycle cycle;
    cycle.proc = controlIOProc;
    cycle.clientData = render;
    cycle.plays = true;
    cycle.running = true;
    for (auto _ : state) {
        cycle.run(ports.in, ports.out, frames, 0);
        benchmark::DoNotOptimize(ports.outLeft.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames"] = frames;
    // Rate and invert together give seconds per frame: 1000 cycles of 256 frames in 256 µs come to
    // 1e-9, shown with an n suffix.
    state.counters["ns/frame"] = benchmark::Counter(double(state.iterations()) * frames,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    renderFree(render);
}

void BM_MeterCycle(benchmark::State& state) {
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    Ports ports(frames);
    MeterState* meter = meterCreate();
    PipeWireCycle cycle;
    cycle.proc = meterIOProc;
    cycle.clientData = meter;
    cycle.running = true;
    float* none[2] = {nullptr, nullptr};
    for (auto _ : state) {
        cycle.run(ports.in, none, frames, 0);
        benchmark::ClobberMemory();
    }
    state.counters["frames"] = frames;
    meterFree(meter);
}

BENCHMARK_CAPTURE(BM_ControlCycle, unity, Mode::unity)->Arg(256)->Arg(1024);
BENCHMARK_CAPTURE(BM_ControlCycle, everyStage, Mode::everyStage)->Arg(256)->Arg(1024);
BENCHMARK(BM_MeterCycle)->Arg(256)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
