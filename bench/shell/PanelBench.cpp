// What the open panel costs while 30 applications play: the model runs its loop in real time
// (a tick every 100 ms, discovery every second) over the simulated audio system running on its
// own IO threads, and the panel's window is shown offscreen with the software renderer. Each
// benchmark lets 20 s of wall time pass on the event loop and reports the CPU time of the
// process and of its main thread in that span as shares of one core; the panel's own cost is
// the difference between the two benchmarks' main-thread shares.
//
// Run: QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software build/release/bench/shell/panel_bench

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/ProcessInfo.h"
#include "model/AppModel.h"
#include "platform/appearance/Appearance.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/power/PowerNotifications.h"
#include "platform/proc/CurrentProcess.h"
#include "platform/proc/SimulatedProcessTable.h"
#include "platform/scheduler/QtScheduler.h"
#include "platform/workspace/SimulatedWorkspace.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/Shell.h"
#include "shell/ShellActions.h"
#include "ui/kit/Kit.h"

namespace tonlark {
namespace {

constexpr int playing = 30;
constexpr double measuredSeconds = 20;

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "panel_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

AudioScenario world() {
    AudioScenario s;
    AudioDeviceSpec speakers;
    speakers.uid = "speakers";
    speakers.name = "Speakers";
    speakers.isDefault = true;
    s.devices.push_back(speakers);
    for (int i = 0; i < playing; ++i) {
        AudioProcessSpec p;
        p.pid = 1000 + i;
        p.parentPid = 1;
        const std::string name = "Player " + std::to_string(i);
        p.bundleID = "com.example.app" + std::to_string(i);
        p.bundlePath = "/Applications/" + name + ".app";
        p.executablePath = p.bundlePath + "/Contents/MacOS/" + name;
        p.localizedName = name;
        p.activationPolicy = "regular";
        p.startTime = 1766000000000000ull + static_cast<std::uint64_t>(p.pid);
        // Noise: the peaks, and so the meters, move from one reading to the next.
        p.sound.kind = SoundSpec::Kind::noise;
        p.sound.levelDB = -6 - (i % 30);
        s.processes.push_back(p);
    }
    return s;
}

// The model monitoring 30 playing applications in real time.
struct LiveWorld final {
    LiveWorld()
        : scenario(world()),
          audio(scenario),
          table(audio.processTable()),
          workspace(audio.processTable(), scenario.bundles),
          scheduler(SystemClock::shared()) {
        application();
        char pattern[] = "/tmp/tonlark-panel-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        installProcessTable(&table);
        AppModel::Services s;
        s.audio = &audio;
        s.clock = &SystemClock::shared();
        s.workspace = &workspace;
        s.scheduler = &scheduler;
        s.power = &power;
        s.discoveryEnvironment = AudioSourceDiscovery::Environment{CurrentProcess::id(), "/opt/tonlark/bin/tonlark", ""};
        s.markerPath = folder / "Tonlark/control-session.pending";
        model = std::make_unique<AppModel>(true, defaults, s);
        audio.startRealtime();
        model->startMonitoring();
        spin(2);  // discovery has found everything and the lists have settled
    }
    ~LiveWorld() {
        model->shutdown();
        model.reset();
        installProcessTable(nullptr);
        std::filesystem::remove_all(folder);
    }

    // Runs the event loop for `seconds` of wall time.
    static void spin(double seconds) {
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }

    AudioScenario scenario;
    SimulatedAudioSystem audio;
    SimulatedProcessTable table;
    SimulatedWorkspace workspace;
    QtScheduler scheduler;
    ManualPowerNotifications power;
    MemoryUserDefaults defaults;
    std::filesystem::path folder;
    std::unique_ptr<AppModel> model;
};

// The shares of one core that the process and its main thread (the model's loop, the views
// and their drawing; the simulated audio runs on threads of its own) used while 20 s passed.
void measure(benchmark::State& state) {
    const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double main = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    LiveWorld::spin(measuredSeconds);
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    state.SetIterationTime(elapsed);
    state.counters["process_cpu_percent"] = 100 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) / elapsed;
    state.counters["main_thread_cpu_percent"] = 100 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main) / elapsed;
}

// The model and the audio alone: the baseline.
void BM_ModelWithoutPanel(benchmark::State& state) {
    LiveWorld w;
    for (auto _ : state) measure(state);
    state.counters["rows"] = double(w.model->rows().size());
}
BENCHMARK(BM_ModelWithoutPanel)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The same with the panel open on the standard list.
void BM_PanelOpen(benchmark::State& state) {
    LiveWorld w;
    Appearance appearance;
    QQmlEngine engine;
    Kit::install(engine, appearance);
    Shell::install(engine);
    ShellActions actions(*w.model, [] {});
    MixerPanelNavigation navigation;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Shell/MixerPanelView.qml")));
    std::unique_ptr<QObject> view(component.createWithInitialProperties({
        {"model", QVariant::fromValue<QObject*>(w.model.get())},
        {"navigation", QVariant::fromValue<QObject*>(&navigation)},
        {"shell", QVariant::fromValue<QObject*>(&actions)},
    }));
    auto* root = qobject_cast<QQuickItem*>(view.get());
    if (!root) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    QQuickWindow window;
    root->setParentItem(window.contentItem());
    window.resize(428, 760);
    window.show();
    LiveWorld::spin(2);  // the rows are made and drawn once
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::afterRendering, [&frames] { ++frames; });
    for (auto _ : state) measure(state);
    int rows = 0;
    std::vector<QQuickItem*> items{root};
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i]->objectName().startsWith(QLatin1String("appRow-"))) ++rows;
        for (QQuickItem* child : items[i]->childItems()) items.push_back(child);
    }
    state.counters["rows"] = double(rows);
    state.counters["frames_per_second"] = frames / measuredSeconds;
    root->setParentItem(nullptr);
    view.reset();
}
BENCHMARK(BM_PanelOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tonlark

BENCHMARK_MAIN();
