// What the open panel costs while 30 applications play: the model runs its loop in real time
// (a tick every 100 ms, discovery every second) over the simulated audio system running on its
// own IO threads, and the panel's window is shown offscreen with the software renderer. Each
// benchmark lets 20 s of wall time pass on the event loop and reports the CPU time of the
// process and of its main thread in that span as shares of one core; the panel's own cost is
// the difference between the two benchmarks' main-thread shares.
//
// Run: QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software build/release/bench/shell/panel_bench

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <vector>

#include "bench/shell/LiveWorld.h"
#include "platform/appearance/Appearance.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/Shell.h"
#include "shell/ShellActions.h"
#include "ui/kit/Kit.h"

namespace tonlark {
namespace {

constexpr int playing = 30;
constexpr double measuredSeconds = 20;

using bench::LiveWorld;
using bench::cpuSeconds;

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
    LiveWorld w(playing);
    for (auto _ : state) measure(state);
    state.counters["rows"] = double(w.model->rows().size());
}
BENCHMARK(BM_ModelWithoutPanel)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The same with the panel open on the standard list.
void BM_PanelOpen(benchmark::State& state) {
    LiveWorld w(playing);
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
