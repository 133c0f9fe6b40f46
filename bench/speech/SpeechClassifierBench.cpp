// The cost of classifying a minute of a 48 kHz stream in the 100 ms blocks the model drains.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "platform/speech/SpeechClassifier.h"
#include "tests/platform/speech/Signals.h"

namespace {

void classifyMinute(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    const auto sound = tonlark::test::mix(tonlark::test::mix(tonlark::test::melody(rate, 60, 0.3), tonlark::test::drums(rate, 60)),
                                          tonlark::test::pinkNoise(rate, 60), 0.2f);
    // A tenth of a second of samples: 4,800 at 48 kHz and 1,600 at 16 kHz.
    const auto block = static_cast<std::size_t>(rate / 10);
    std::size_t windows = 0;
    for (auto _ : state) {
        // A new classifier for each iteration, so nothing carries over from the minute before;
        // making it is part of the measured time.
        tonlark::SpeechClassifier classifier(rate);
        for (std::size_t at = 0; at < sound.size(); at += block) {
            // The minimum shortens the last block when the sample count is not a multiple of the
            // block, so the read never runs past the end.
            classifier.append(sound.data() + at, std::min(block, sound.size() - at),
                              [&](const tonlark::SpeechClassifier::Window& w) { windows += w.confidence >= 0.5; });
        }
    }
    // Using the count keeps the compiler from dropping work whose result nobody reads.
    benchmark::DoNotOptimize(windows);
    state.SetLabel("60 s of audio per iteration");
}
BENCHMARK(classifyMinute)->Arg(48'000)->Arg(16'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
