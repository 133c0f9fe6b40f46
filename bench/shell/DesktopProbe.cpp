// The program's first panel and its memory, against a trivial Qt Quick window's.
//
//   desktop_probe --starts N  cold starts of the program (`--first-panel`) and of trivial_window,
//                             N of each, taken in turn after one start of the program that sets
//                             up its user's preferences: the time from each process's launch to
//                             its first frame, each run's figures, the medians and their ratio
//   desktop_probe --first-panel
//                             one start of the program as it starts on the desktop (the session
//                             bus, the status item, the platform's services, the model over the
//                             simulated machine of TONLARK_AUDIO_SCENARIO); the panel's hot key
//                             is pressed as soon as the event loop runs, and the time from launch
//                             to the panel's first frame is printed
//   desktop_probe             the menu-bar controller over seven playing applications: RSS, PSS
//                             and threads after start, with every window open (panel, mixer,
//                             diagnostics, settings), and after closing them all and waiting; the
//                             time to make and draw the mixer again
//
// Both programs use Qt's display (QT_QPA_PLATFORM) and renderer (QT_QUICK_BACKEND) from the
// environment. The starts need an X display that outlives each start (-noreset) and a session
// bus of their own, for example:
//   xvfb-run -a -s "-screen 0 1280x800x24 -noreset" dbus-run-session build/release/bench/shell/desktop_probe --starts 15

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bench/shell/LiveWorld.h"
#include "bench/shell/ProcessFigures.h"
#include "library/PanelShortcut.h"
#include "model/AppModel.h"
#include "platform/appearance/Appearance.h"
#include "platform/tray/InMemoryStatusTray.h"
#include "shell/MenuBarController.h"
#include "shell/SharedAppModel.h"
#include "shell/Shell.h"
#include "shell/ShellActions.h"
#include "shell/TonlarkApp.h"
#include "ui/editors/Editors.h"
#include "ui/kit/Kit.h"
#include "ui/settings/Settings.h"
#include "ui/window/Window.h"

namespace tonlark {
namespace {

using bench::LiveWorld;

constexpr int playing = 7;

// Runs the event loop until `window` has drawn a frame, or 10 s have passed.
void waitForFrame(QQuickWindow& window) {
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---- One cold start of the program ----

QQuickView* panelWindow() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* view = qobject_cast<QQuickView*>(window);
        if (view && view->rootObject() && view->rootObject()->objectName() == QLatin1String("panelFrame")) return view;
    }
    return nullptr;
}

void fail(const char* why) {
    std::fprintf(stderr, "desktop_probe: %s\n", why);
    QCoreApplication::exit(1);
}

// What a user does who presses the panel's hot key the moment the program runs.
void pressPanelHotKey() {
    AppModel* model = sharedAppModel();
    PanelShortcut* shortcut = model ? model->panelShortcut() : nullptr;
    if (!shortcut || !shortcut->registered()) return fail("the panel's hot key is not registered (it needs an X display)");
    QQuickView* panel = panelWindow();
    if (!panel) return fail("no panel window");
    auto drawn = std::make_shared<bool>(false);
    QObject::connect(panel, &QQuickWindow::frameSwapped, qApp, [drawn] {
        if (std::exchange(*drawn, true)) return;
        std::printf("start to the panel's first frame %.1f ms\n", bench::sinceLaunch());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    shortcut->handleHotKey(shortcut->identifier());
}

int firstPanel(char* program) {
    int argc = 1;
    char* argv[] = {program, nullptr};
    return TonlarkApp::main(argc, argv, [](QQmlEngine& engine) {
        // The screen modules above the shell, as the program installs them.
        Window::install(engine);
        Editors::install(engine);
        Settings::install(engine);
        QTimer::singleShot(0, qApp, pressPanelHotKey);
        QTimer::singleShot(20000, qApp, [] { fail("no panel frame within 20 s"); });
    });
}

// ---- Cold starts of both, in turn ----

// The simulated machine of the program's starts, as the program reads it from a file.
std::string scenarioJson() {
    const AudioScenario s = bench::world(playing, SoundSpec::Kind::noise, true);
    nlohmann::json devices = nlohmann::json::array();
    for (const auto& d : s.devices) devices.push_back({{"uid", d.uid}, {"name", d.name}, {"isDefault", d.isDefault}});
    nlohmann::json processes = nlohmann::json::array();
    for (const auto& p : s.processes) {
        nlohmann::json sound = {{"kind", "noise"}, {"levelDB", p.sound.levelDB}};
        if (p.sound.pattern) {
            sound["pattern"] = {{"on", p.sound.pattern->on}, {"off", p.sound.pattern->off}, {"offset", p.sound.pattern->offset}};
        }
        processes.push_back({{"pid", p.pid}, {"parentPid", p.parentPid}, {"executablePath", p.executablePath},
                             {"startTime", p.startTime}, {"bundleID", *p.bundleID},
                             {"localizedName", p.localizedName}, {"activationPolicy", p.activationPolicy},
                             {"sound", sound}});
    }
    return nlohmann::json{{"devices", devices}, {"processes", processes}}.dump();
}

// The user of the starts: preferences, data and the simulated machine, in a folder of its own.
struct Profile final {
    QTemporaryDir folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    Profile() {
        const QDir root(folder.path());
        for (const char* sub : {"config", "data", "state"}) root.mkpath(QString::fromLatin1(sub));
        QFile scenario(root.filePath(QStringLiteral("scenario.json")));
        if (scenario.open(QIODevice::WriteOnly)) scenario.write(QByteArray::fromStdString(scenarioJson()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), root.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("TONLARK_AUDIO_SCENARIO"), scenario.fileName());
    }
};

// Launches `program` and reads the milliseconds of its output line that starts with `label`.
std::optional<double> launch(const Profile& profile, const QString& program, const QStringList& arguments,
                             const char* label) {
    QProcessEnvironment env = profile.env;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    env.insert(QString::fromLatin1(bench::launchedVariable),
               QString::number(static_cast<qulonglong>(bench::monotonicMs() * 1e6)));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return std::nullopt;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith(label)) return line.mid(int(std::strlen(label))).trimmed().split(' ').front().toDouble();
    }
    return std::nullopt;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int starts(int argc, char** argv, int runs) {
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const QString trivial = QFileInfo(self).dir().filePath(QStringLiteral("trivial_window"));
    const QStringList firstPanel{QStringLiteral("--first-panel")};
    const char* panelLine = "start to the panel's first frame";
    // A user who has used the program before: the first start of all writes the preferences
    // for the first time, which no later start does.
    const Profile profile;
    if (!launch(profile, self, firstPanel, panelLine)) {
        std::fprintf(stderr, "desktop_probe: the program's first start failed\n");
        return 1;
    }
    std::vector<double> trivialMs, panelMs;
    std::printf("run  trivial window  program's panel  (ms from launch to first frame)\n");
    for (int i = 0; i < runs; ++i) {
        const auto t = launch(profile, trivial, {}, "start to first frame");
        const auto p = launch(profile, self, firstPanel, panelLine);
        if (!t || !p) {
            std::fprintf(stderr, "desktop_probe: run %d failed (%s)\n", i + 1, t ? "the program" : "the trivial window");
            return 1;
        }
        trivialMs.push_back(*t);
        panelMs.push_back(*p);
        std::printf("%3d  %14.1f  %15.1f\n", i + 1, *t, *p);
        std::fflush(stdout);
    }
    const double t = median(trivialMs), p = median(panelMs);
    std::printf("median %12.1f  %15.1f   ratio %.2f\n", t, p, p / t);
    return 0;
}

// ---- Memory ----

int memory() {
    bench::application();
    LiveWorld w(playing, SoundSpec::Kind::noise, true, 0);
    Appearance appearance;
    QQmlEngine engine;
    bench::installScreens(engine, appearance);
    InMemoryStatusTray tray;
    ShellActions actions(*w.model, [] {});
    MenuBarController controller(*w.model, tray, engine, appearance, actions);
    controller.showPanel(false);
    waitForFrame(*controller.panelWindow());
    controller.panelWindow()->close();
    LiveWorld::spin(1);
    bench::reportMemory("after start");

    controller.showPanel(false);
    LiveWorld::spin(1);
    bench::reportMemory("panel open");
    controller.showMixer();
    LiveWorld::spin(1);
    bench::reportMemory("mixer open");
    controller.showDiagnostics();
    LiveWorld::spin(1);
    bench::reportMemory("diagnostics open (with the mixer)");
    controller.showSettingsWindow();
    controller.showMixer();
    controller.showDiagnostics();
    controller.showPanel(false);
    LiveWorld::spin(1);
    bench::reportMemory("every window open");

    // What making the mixer again costs, the measure of how long a closed one is worth keeping.
    controller.setClosedWindowLifetime(std::chrono::milliseconds(200));
    for (QQuickView* v : {controller.mixerWindow(), controller.diagnosticsWindow(), controller.settingsWindow()}) {
        if (v) v->close();
    }
    controller.panelWindow()->close();
    LiveWorld::spin(1);
    QElapsedTimer reopen;
    reopen.start();
    controller.showMixer();
    waitForFrame(*controller.mixerWindow());
    std::printf("mixer made again and drawn in %lld ms\n", reopen.elapsed());
    controller.mixerWindow()->close();
    LiveWorld::spin(3);
    bench::reportMemory("every window closed, 3 s later");
    controller.stop();
    return 0;
}

}  // namespace
}  // namespace tonlark

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--first-panel") return tonlark::firstPanel(argv[0]);
    if (mode == "--starts") return tonlark::starts(argc, argv, argc > 2 ? std::max(1, std::atoi(argv[2])) : 15);
    return tonlark::memory();
}
