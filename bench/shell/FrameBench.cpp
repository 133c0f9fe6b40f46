// What drawing costs with the panel or the mixer window open over seven playing applications:
// with noise their meters move at every reading, with a steady tone they stay still. The windows
// are the program's own (made and shown by the menu-bar controller) on an offscreen display with
// the software renderer. Each benchmark lets 10 s of wall time pass and reports the process's CPU
// time as a share of one core, the frames drawn per second and the CPU time per frame; the cost of
// moving meters is the ratio of the moving to the still benchmark.
//
// Run: build/release/bench/shell/frame_bench

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickView>
#include <memory>
#include <vector>

#include "bench/shell/LiveWorld.h"
#include "platform/appearance/Appearance.h"
#include "platform/tray/InMemoryStatusTray.h"
#include "shell/MenuBarController.h"
#include "shell/Shell.h"
#include "shell/ShellActions.h"
#include "ui/editors/Editors.h"
#include "ui/kit/Kit.h"
#include "ui/settings/Settings.h"
#include "ui/window/Window.h"

namespace tonlark {
namespace {

using bench::LiveWorld;
using bench::cpuSeconds;

constexpr int playing = 7;
constexpr double measuredSeconds = 10;

enum class Shown { panel, mixer };

void frames(benchmark::State& state, Shown shown, bool moving) {
    // Moving: noise that starts and stops every few readings, each application at its own time.
    LiveWorld w(playing, moving ? SoundSpec::Kind::noise : SoundSpec::Kind::tone, moving);
    Appearance appearance;
    QQmlEngine engine;
    bench::installScreens(engine, appearance);
    InMemoryStatusTray tray;
    ShellActions actions(*w.model, [] {});
    auto controller = std::make_unique<MenuBarController>(*w.model, tray, engine, appearance, actions);
    if (shown == Shown::panel) {
        controller->showPanel(false);
    } else {
        controller->showMixer();
    }
    QQuickWindow* window = shown == Shown::panel ? controller->panelWindow() : controller->mixerWindow();
    LiveWorld::spin(2);  // made and drawn once
    int meters = 0;
    std::vector<QQuickItem*> items{window->contentItem()};
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i]->inherits("tonlark::ActivityMeterView") && items[i]->isVisible()) ++meters;
        for (QQuickItem* child : items[i]->childItems()) items.push_back(child);
    }
    state.counters["meters"] = meters;
    state.counters["rows"] = double(w.model->rows().size());
    int drawn = 0;
    QObject::connect(window, &QQuickWindow::afterRendering, [&drawn] { ++drawn; });
    for (auto _ : state) {
        const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        QElapsedTimer wall;
        wall.start();
        LiveWorld::spin(measuredSeconds);
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        const double used = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process;
        state.SetIterationTime(elapsed);
        state.counters["process_cpu_percent"] = 100 * used / elapsed;
        state.counters["frames_per_second"] = drawn / elapsed;
        state.counters["cpu_ms_per_frame"] = drawn ? 1000 * used / drawn : 0;
    }
    controller->stop();
    controller.reset();
}

void BM_PanelStillMeters(benchmark::State& s) { frames(s, Shown::panel, false); }
void BM_PanelMovingMeters(benchmark::State& s) { frames(s, Shown::panel, true); }
void BM_MixerStillMeters(benchmark::State& s) { frames(s, Shown::mixer, false); }
void BM_MixerMovingMeters(benchmark::State& s) { frames(s, Shown::mixer, true); }
BENCHMARK(BM_PanelStillMeters)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PanelMovingMeters)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_MixerStillMeters)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_MixerMovingMeters)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tonlark

BENCHMARK_MAIN();
