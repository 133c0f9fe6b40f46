// Decoding stored values and saving a device's mix with many remembered applications.
//
//   stored_data_bench --benchmark_filter=Map     a stored map of 30,000 levels: the store's
//                                                 decode against parsing the same bytes alone
//   stored_data_bench --benchmark_filter=Profile saveDeviceProfile with 100 and 300 apps, alone
//                                                 and after a fader step
//   stored_data_bench --benchmark_filter=Fader   one fader step at 60 steps a second into the
//                                                 defaults file with 100 remembered levels,
//                                                 written at once or gathered (a quarter second)

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/ListeningSettings.h"
#include "core/MixerLibrary.h"
#include "core/VolumePreferences.h"
#include "library/MixerWorkspace.h"
#include "platform/defaults/FileUserDefaults.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/scheduler/ManualScheduler.h"
#include "platform/hotkeys/UnavailableHotKeys.h"

namespace tonlark {
namespace {

std::string appID(int i) { return "org.example.application-number-" + std::to_string(i); }

std::string storedLevels(int entries) {
    std::map<std::string, VolumeSetting> map;
    for (int i = 0; i < entries; ++i) map[appID(i)] = VolumeSetting(0.25 + (i % 50) / 100.0, i % 3 == 0, 0.1);
    return *encodeJson(map);
}

void BM_DecodeStoredMap(benchmark::State& state) {
    const std::string text = storedLevels(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto map = decodeJson<std::map<std::string, VolumeSetting>>(text);
        benchmark::DoNotOptimize(map);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeStoredMap)->Arg(30'000)->Unit(benchmark::kMillisecond);

// The reference: parsing the same bytes into the library's plain value, nothing more.
void BM_ParseStoredMapOnly(benchmark::State& state) {
    const std::string text = storedLevels(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseStoredMapOnly)->Arg(30'000)->Unit(benchmark::kMillisecond);

// Per-device mixes on, `apps` remembered applications with their own levels and limiters: the
// save the model makes after every setting change.
void BM_SaveDeviceProfile(benchmark::State& state) {
    const int apps = static_cast<int>(state.range(0));
    MemoryUserDefaults defaults;
    MixerLibrary library;
    for (int i = 0; i < apps; ++i) library.apps.push_back(MixerApp{appID(i), "Application " + std::to_string(i)});
    MixerLibraryStore(defaults).save(library);
    ListeningSettings settings;
    settings.deviceProfiles = true;
    ListeningSettingsStore(defaults).save(settings);

    UnavailableHotKeys hotKeys;
    MixerWorkspace workspace(defaults, hotKeys);
    workspace.activateDevice("speakers", "Speakers");
    VolumePreferences volumes(defaults);
    for (int i = 0; i < apps; ++i) volumes.set(VolumeSetting(0.5, false, 0), appID(i));
    workspace.saveDeviceProfile();

    int step = 0;
    for (auto _ : state) {
        if (state.range(1) != 0) {
            volumes.set(VolumeSetting((step++ % 100) / 100.0, false, 0), appID(0));  // a fader step
        }
        workspace.saveDeviceProfile();
    }
    state.counters["apps"] = apps;
}
// Second argument 1: a fader step (which saves the level map) before each save.
BENCHMARK(BM_SaveDeviceProfile)
    ->ArgsProduct({{100, 300}, {0, 1}})
    ->ArgNames({"apps", "faderStep"})
    ->Unit(benchmark::kMillisecond);

// A fader drag at 60 steps a second, each step saving the level map to the defaults file.
void BM_FaderStepIntoTheDefaultsFile(benchmark::State& state) {
    const bool gathered = state.range(0) != 0;
    std::string folder = (std::filesystem::temp_directory_path() / "tonlark-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        ManualClock clock;
        ManualScheduler scheduler(clock);
        const auto file = std::filesystem::path(folder) / "defaults.json";
        auto defaults = gathered ? std::make_unique<FileUserDefaults>(file, scheduler, clock)
                                 : std::make_unique<FileUserDefaults>(file, clock);
        VolumePreferences volumes(*defaults);
        for (int i = 0; i < 100; ++i) volumes.set(VolumeSetting(0.5, false, 0), appID(i));
        int step = 0;
        for (auto _ : state) {
            volumes.set(VolumeSetting((step++ % 100) / 100.0, false, 0), appID(0));
            scheduler.advance(1.0 / 60);
        }
        defaults->flush();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FaderStepIntoTheDefaultsFile)->ArgName("gathered")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tonlark

BENCHMARK_MAIN();
