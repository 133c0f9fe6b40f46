// The model's two periodic costs on the simulated world of 100 playing applications: the
// monitoring tick (ten times a second) and the discovery round (once a second) when nothing
// changed.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/ProcessInfo.h"
#include "model/AppModel.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/power/PowerNotifications.h"
#include "platform/proc/CurrentProcess.h"
#include "platform/proc/SimulatedProcessTable.h"
#include "platform/scheduler/ManualScheduler.h"
#include "platform/workspace/SimulatedWorkspace.h"

namespace tonlark {
namespace {

// Sets up an application model over simulated audio, processes, workspace, clock and scheduler,
// and times its tick and its source reconciliation separately. ModelWorld owns all the services
// and hands the model pointers to them, so they must outlive it; its constructor starts monitoring
// and runs three rounds before any timing begins. Both benchmarks then call the model directly.
QCoreApplication& application() {
    static int argc = 1;
    // QCoreApplication keeps references to argc and argv, so these are static and last as long as
    // the application, which is never deleted.
    static char name[] = "model_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

AudioScenario world(int count) {
    AudioScenario s;
    AudioDeviceSpec speakers;
    speakers.uid = "speakers";
    speakers.isDefault = true;
    s.devices.push_back(speakers);
    for (int i = 0; i < count; ++i) {
        AudioProcessSpec p;
        p.pid = 1000 + i;
        p.parentPid = 1;
        // Names that need the natural order: "Player 2" before "Player 10", accents, case.
        const std::string name = (i % 3 == 0 ? "Player " : i % 3 == 1 ? "Éditeur " : "radio ") + std::to_string(i);
        p.bundleID = "com.example.app" + std::to_string(i);
        p.executablePath = "/opt/player" + std::to_string(i) + "/bin/player";
        p.localizedName = name;
        p.activationPolicy = "regular";
        p.startTime = 1766000000000000ull + static_cast<std::uint64_t>(p.pid);
        // Levels run from -30 down to -49 and repeat every 20 processes: i = 19 gives -49, i = 20
        // gives -30 again.
        p.sound.levelDB = -30 - (i % 20);
        s.processes.push_back(p);
    }
    return s;
}

// The model monitoring the world, its first rounds run.
struct ModelWorld final {
    explicit ModelWorld(int count)
        : scenario(world(count)),
          audio(scenario),
          table(audio.processTable()),
          workspace(audio.processTable()),
          scheduler(clock) {
        application();
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/tonlark-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        // Installed before the model is made, so that the model's process lookups find the
        // simulated table from the start.
        installProcessTable(&table);
        AppModel::Services s;
        s.audio = &audio;
        s.clock = &clock;
        s.workspace = &workspace;
        s.scheduler = &scheduler;
        s.power = &power;
        s.discoveryEnvironment = AudioSourceDiscovery::Environment{CurrentProcess::id(), "/opt/tonlark/bin/tonlark", ""};
        s.markerPath = folder / "Tonlark/control-session.pending";
        model = std::make_unique<AppModel>(true, defaults, s);
        model->startMonitoring();
        for (int i = 0; i < 3; ++i) {
            // The sound moves on before the scheduler does, so the work of each round finds a
            // period of new audio.
            audio.advanceSeconds(AppModel::roundPeriod);
            scheduler.advance(AppModel::roundPeriod);
        }
    }
    // The order matters: the model is shut down and destroyed while its services still exist, and
    // the process table is uninstalled before the member it points to goes. The folder is removed
    // last, when the model that was given a marker path in it is gone.
    ~ModelWorld() {
        model->shutdown();
        model.reset();
        installProcessTable(nullptr);
        std::filesystem::remove_all(folder);
    }

    // Members are constructed in this order, not in that of the initializer list: audio needs the
    // scenario, table and workspace need audio, and the scheduler needs the clock.
    AudioScenario scenario;
    SimulatedAudioSystem audio;
    SimulatedProcessTable table;
    SimulatedWorkspace workspace;
    ManualClock clock;
    ManualScheduler scheduler;
    ManualPowerNotifications power;
    MemoryUserDefaults defaults;
    std::filesystem::path folder;
    std::unique_ptr<AppModel> model;
};

void BM_Tick(benchmark::State& state) {
    ModelWorld w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Producing the sound and moving the clock stay outside the measurement. Without them each
        // tick would see the same instant and the same audio.
        state.PauseTiming();
        w.audio.advance(1);  // one cycle of sound for the meters
        w.clock.advance(AppModel::roundPeriod);
        state.ResumeTiming();
        w.model->tick();
    }
    // Reports how many rows the model holds, to show that the tick had the whole world to work on.
    state.counters["rows"] = static_cast<double>(w.model->rows().size());
}
BENCHMARK(BM_Tick)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_DiscoveryRound(benchmark::State& state) {
    ModelWorld w(static_cast<int>(state.range(0)));
    // Neither audio nor clock moves between the calls, so each round meets the same processes as
    // the one before.
    for (auto _ : state) w.model->reconcileSources();
    state.counters["sessions"] = static_cast<double>(w.model->monitors().size());
}
BENCHMARK(BM_DiscoveryRound)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tonlark

BENCHMARK_MAIN();
