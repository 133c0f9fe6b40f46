// The program's memory and its first panel frame, against a trivial Qt Quick window's.
//
//   desktop_probe            the menu-bar controller over seven playing applications: the time
//                            from the process's start to the panel's first frame, then RSS, PSS
//                            and threads after start, with every window open (panel, mixer,
//                            diagnostics, settings), and after closing them all and waiting
//   desktop_probe --trivial  one QQuickView with a rectangle: its first frame and its memory
//
// The displays are Qt's (QT_QPA_PLATFORM; offscreen with the software renderer unless set). For
// the desktop's figures run both under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/release/bench/shell/desktop_probe [--trivial]

#include <unistd.h>

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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

// Milliseconds since the process started (its start time in /proc/self/stat, in clock ticks
// since boot, against the time since boot).
double sinceStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 22; ++i) rest >> field;  // fields 3 … 21
    unsigned long long started = 0;
    rest >> started;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double bootMs = double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    return bootMs - double(started) * 1e3 / double(sysconf(_SC_CLK_TCK));
}

// A line of /proc/self/smaps_rollup or /proc/self/status, in kB (or as a count).
long field(const char* file, const std::string& name) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    }
    return -1;
}

void report(const char* when) {
    std::printf("%-34s RSS %6.1f MB  PSS %6.1f MB  threads %ld\n", when,
                double(field("/proc/self/smaps_rollup", "Rss")) / 1024,
                double(field("/proc/self/smaps_rollup", "Pss")) / 1024, field("/proc/self/status", "Threads"));
    std::fflush(stdout);
}

// Runs the event loop until `window` has drawn a frame, or 10 s have passed.
void waitForFrame(QQuickWindow& window) {
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
}

int trivial() {
    bench::application();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nWindow { width: 400; height: 300; visible: true; "
                      "Rectangle { anchors.fill: parent; color: \"white\" } }",
                      QUrl());
    std::unique_ptr<QObject> made(component.create());
    auto* view = qobject_cast<QQuickWindow*>(made.get());
    if (!view) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    waitForFrame(*view);
    std::printf("start to first frame %.0f ms\n", sinceStart());
    LiveWorld::spin(1);
    report("trivial window shown");
    return 0;
}

int program() {
    bench::application();
    LiveWorld w(7, SoundSpec::Kind::noise, true, 0);
    Appearance appearance;
    QQmlEngine engine;
    bench::installScreens(engine, appearance);
    InMemoryStatusTray tray;
    ShellActions actions(*w.model, [] {});
    MenuBarController controller(*w.model, tray, engine, appearance, actions);
    controller.showPanel(false);
    waitForFrame(*controller.panelWindow());
    std::printf("start to the panel's first frame %.0f ms\n", sinceStart());
    controller.panelWindow()->close();
    LiveWorld::spin(1);
    report("after start");

    controller.showPanel(false);
    LiveWorld::spin(1);
    report("panel open");
    controller.showMixer();
    LiveWorld::spin(1);
    report("mixer open");
    QElapsedTimer reopen;
    controller.showDiagnostics();
    LiveWorld::spin(1);
    report("diagnostics open (with the mixer)");
    controller.showSettingsWindow();
    controller.showMixer();
    controller.showDiagnostics();
    controller.showPanel(false);
    LiveWorld::spin(1);
    report("every window open");

    // What making the mixer again costs, the measure of how long a closed one is worth keeping.
    controller.setClosedWindowLifetime(std::chrono::milliseconds(200));
    for (QQuickView* v : {controller.mixerWindow(), controller.diagnosticsWindow(), controller.settingsWindow()}) {
        if (v) v->close();
    }
    controller.panelWindow()->close();
    LiveWorld::spin(1);
    reopen.start();
    controller.showMixer();
    waitForFrame(*controller.mixerWindow());
    std::printf("mixer made again and drawn in %lld ms\n", reopen.elapsed());
    controller.mixerWindow()->close();
    LiveWorld::spin(3);
    report("every window closed, 3 s later");
    controller.stop();
    return 0;
}

}  // namespace
}  // namespace tonlark

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--trivial") return tonlark::trivial();
    return tonlark::program();
}
