// The live world of the shell's benchmarks: the model monitoring playing applications in real
// time (a tick every 100 ms, discovery every second) over the simulated audio system running on its
// own IO threads, on an offscreen display with the software renderer unless the environment
// names others.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QApplication>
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
#include "shell/Shell.h"
#include "ui/editors/Editors.h"
#include "ui/kit/Kit.h"
#include "ui/settings/Settings.h"
#include "ui/window/Window.h"
#include "platform/power/PowerNotifications.h"
#include "platform/proc/CurrentProcess.h"
#include "platform/proc/SimulatedProcessTable.h"
#include "platform/scheduler/QtScheduler.h"
#include "platform/workspace/SimulatedWorkspace.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/Shell.h"
#include "shell/ShellActions.h"
#include "ui/kit/Kit.h"

namespace tonlark::bench {

// A QApplication: the windows' menus need one.
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "tonlark_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    static auto* app = [] {
        Kit::prepareProcess();  // the windows are drawn as the program draws them
        return new QApplication(argc, argv);
    }();
    return *app;
}

inline double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline AudioScenario world(int playing, SoundSpec::Kind kind, bool pulsing) {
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
        p.executablePath = "/opt/player" + std::to_string(i) + "/bin/player";
        p.localizedName = name;
        p.activationPolicy = "regular";
        p.startTime = 1766000000000000ull + static_cast<std::uint64_t>(p.pid);
        // Noise: the peaks, and so the meters, move from one reading to the next; a steady tone
        // keeps them still.
        p.sound.kind = kind;
        if (pulsing) p.sound.pattern = SoundSpec::Pattern{0.25, 0.15, 0.07 * i};
        p.sound.levelDB = -6 - (i % 30);
        s.processes.push_back(p);
    }
    return s;
}

// The model monitoring `playing` applications in real time.
struct LiveWorld final {
    // `pulsing`: each application's sound starts and stops, 250 ms on and 150 ms off.
    // `settle`: how long discovery runs before the world is handed over.
    explicit LiveWorld(int playing, SoundSpec::Kind kind = SoundSpec::Kind::noise, bool pulsing = false,
                       double settle = 2)
        : scenario(world(playing, kind, pulsing)),
          audio(scenario),
          table(audio.processTable()),
          workspace(audio.processTable()),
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
        spin(settle);  // discovery has found everything and the lists have settled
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

// Every QML module of the program, as the application installs them.
inline void installScreens(QQmlEngine& engine, Appearance& appearance) {
    Kit::install(engine, appearance);
    Shell::install(engine);
    Window::install(engine);
    Editors::install(engine);
    Settings::install(engine);
}

}  // namespace tonlark::bench
