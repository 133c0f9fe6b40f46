// The cost of one cycle of the simulated audio system: 50 playing processes on two outputs,
// with and without a metering tap session per process and a controlled session rendering back.
// At 48 kHz and 512 frames a cycle lasts 10.67 ms; the "core" counter is the share of one core.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <ctime>

#include "platform/audio/SimulatedAudioSystem.h"

namespace tonlark {
namespace {

// Builds a scenario of playing processes, optionally gives each process a tap, an aggregate device
// and a started IO procedure, then times single steps of the simulated system. The IO procedure
// scans its input for the peak and copies it to the output where there is one. Storing the peak in
// this atomic gives the scan a visible result, so it cannot be optimized away.
std::atomic<float> sink{0};

std::int32_t peakIOProc(AudioObjectID, const AudioTimeStamp*, const AudioBufferList* in,
                        const AudioTimeStamp*, AudioBufferList* out, const AudioTimeStamp*, void*) {
    float peak = 0;
    for (std::uint32_t b = 0; b < in->numberBuffers; ++b) {
        const float* s = static_cast<const float*>(in->buffers[b].data);
        // A sample is a 4-byte float, so a buffer of 4096 bytes is scanned as 1024 values,
        // whatever its channel count.
        for (std::uint32_t i = 0; i < in->buffers[b].dataByteSize / 4; ++i)
            peak = std::max(peak, std::fabs(s[i]));
    }
    // Only pairs of buffers with equal byte sizes are copied, which keeps copy_n within both. An
    // output without a matching input is left as it came.
    for (std::uint32_t b = 0; b < out->numberBuffers && b < in->numberBuffers; ++b)
        if (out->buffers[b].dataByteSize == in->buffers[b].dataByteSize)
            std::copy_n(static_cast<const float*>(in->buffers[b].data), in->buffers[b].dataByteSize / 4,
                        static_cast<float*>(out->buffers[b].data));
    sink.store(peak, std::memory_order_relaxed);
    return 0;
}

void cycle(benchmark::State& state) {
    const int processes = static_cast<int>(state.range(0));
    const bool sessions = state.range(1) != 0;
    AudioScenario scenario;
    AudioDeviceSpec speakers;
    speakers.uid = "spk";
    AudioDeviceSpec display;
    display.uid = "dsp";
    scenario.devices = {speakers, display};
    for (int i = 0; i < processes; ++i) {
        AudioProcessSpec p;
        p.pid = 1000 + i;
        p.sound.kind = i % 3 == 0 ? SoundSpec::Kind::noise : SoundSpec::Kind::tone;
        p.sound.frequency = 110.0 * (1 + i % 7);
        p.sound.levelDB = -30;
        // With 50 processes, the ten with i = 0, 5, ... 45 name the display; the others leave
        // their output list as the spec has it.
        if (i % 5 == 0) p.outputDeviceUIDs = {"dsp"};
        scenario.processes.push_back(p);
    }
    SimulatedAudioSystem audio(scenario);
    if (sessions) {
        for (int i = 0; i < processes; ++i) {
            // The steps depend on each other: the tap's uuid goes into the aggregate's
            // description, the aggregate's ID is needed to register the procedure, and the
            // procedure's ID to start it.
            auto tap = ProcessTapDescription::stereoMixdown({audio.processWithPID(1000 + i)});
            tap.muteBehavior = i == 0 ? TapMuteBehavior::mutedWhenTapped : TapMuteBehavior::unmuted;
            AudioObjectID tapID = 0, agg = 0;
            audio.createProcessTap(tap, tapID);
            AggregateDeviceDescription d;
            d.uid = "agg." + tap.uuid;
            d.taps = {{tap.uuid, true}};
            if (i == 0) d.subDevices = {{"spk", 0u, 2u}};  // one controlled session renders back
            audio.createAggregateDevice(d, agg);
            AudioDeviceIOProcID io{};
            audio.createIOProcID(agg, peakIOProc, nullptr, io);
            audio.startDevice(agg, io);
        }
    }
    // Taken after the setup, so that creating taps and devices is not counted.
    const std::clock_t start = std::clock();
    for (auto _ : state) audio.advance(1);
    const double cpu = double(std::clock() - start) / CLOCKS_PER_SEC;
    const double cycleSeconds = audio.framesPerCycle() / audio.sampleRate();
    // CPU time over the duration of the sound produced: 1000 cycles of 10.67 ms are 10.67 s of
    // sound, so 0.1067 s of CPU time gives 1.
    state.counters["core%"] = 100.0 * cpu / (static_cast<double>(state.iterations()) * cycleSeconds);
}

BENCHMARK(cycle)
    ->ArgsProduct({{50}, {0, 1}})
    ->ArgNames({"processes", "sessions"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tonlark

BENCHMARK_MAIN();
