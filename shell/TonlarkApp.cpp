#include "shell/TonlarkApp.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QOpenGLContext>
#include <QImage>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <QPluginLoader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickGraphicsDevice>
#include <QQuickWindow>
#include <QScreen>
#include <QSGRendererInterface>
#include <QSessionManager>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

#include "core/ReviewPrompt.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "platform/appearance/Appearance.h"
#include "platform/appearance/DesktopAppearance.h"
#include "platform/audio/AudioScenarioLoader.h"
#include "platform/bus/BusWatchdog.h"
#include "platform/bus/DBusApplicationBus.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/FileUserDefaults.h"
#include "platform/icons/IconTheme.h"
#include "platform/tray/SystemStatusTray.h"
#include "platform/x11/GraphicsDriverWarmUp.h"
#include "shell/AppDelegate.h"
#include "shell/DesktopPlatform.h"
#include "shell/MenuBarController.h"
#include "shell/SharedAppModel.h"
#include "shell/Shell.h"
#include "shell/SingleInstance.h"
#include "shell/TerminationSignals.h"
#include "shell/intents/AutomationService.h"
#include "ui/kit/ApplicationPalette.h"
#include "ui/kit/Kit.h"
#include "ui/kit/TonlarkLogoMark.h"
#include "ui/kit/Typography.h"

#ifndef TONLARK_VERSION
#define TONLARK_VERSION "0.0.0"
#endif

namespace tonlark {

namespace {

void say(const std::string& text) { std::fprintf(stderr, "tonlark: %s\n", text.c_str()); }

// Whether the session has a display the program can show itself on. Without one Qt would end
// the process with an abort.
bool displayReachable() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland")) return true;
    const bool wantsWayland = platform.startsWith("wayland") || (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    if (wantsWayland) return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = connection && xcb_connection_has_error(connection) == 0;
    if (connection) xcb_disconnect(connection);
    return reachable;
}

// The program's mark at the sizes of a window icon; drawn on any thread.
std::vector<QImage> drawnMarks() {
    std::vector<QImage> marks;
    for (int side : {16, 32, 48, 64, 128, 256}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        TonlarkLogoMark::paintMark(painter, side);
        painter.end();
        marks.push_back(std::move(image));
    }
    return marks;
}

// The program's icon from the icon theme, where it is installed; otherwise the drawn mark.
QIcon windowIcon(const std::vector<QImage>& marks) {
    const QString installed = QStringLiteral("app.tonlark.Tonlark");
    if (QIcon::hasThemeIcon(installed)) return QIcon::fromTheme(installed);
    QIcon drawn;
    for (const QImage& mark : marks) drawn.addPixmap(QPixmap::fromImage(mark));
    return drawn;
}

// Gives the program's windows their icon once the start has shown what it was asked to show
// first: only a framed window shows the icon (the panel has no frame), and a hot key pressed at
// launch opens the panel, whose first frame comes first. The first window of the start is shown
// from the event loop (the hot key's press arrives there), so the icon waits for the first window
// that is exposed to draw, or a second when none is (a window shown and hidden before it draws, or
// a start into the status area alone). A window made before then gets the icon too.
class WindowIconAfterStart final : public QObject {
public:
    explicit WindowIconAfterStart(std::shared_future<std::vector<QImage>> marks)
        : QObject(QCoreApplication::instance()), marks_(std::move(marks)) {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { apply(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || watching_) return false;
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (!window || !window->isExposed()) return false;
        watching_ = true;
        connect(window, &QQuickWindow::frameSwapped, this, [this] { apply(); }, Qt::SingleShotConnection);
        return false;
    }

private:
    void apply() {
        if (std::exchange(applied_, true)) return;
        QCoreApplication::instance()->removeEventFilter(this);
        QApplication::setWindowIcon(windowIcon(marks_.get()));
        deleteLater();
    }

    std::shared_future<std::vector<QImage>> marks_;
    bool watching_ = false;
    bool applied_ = false;
};

void setWindowIconAfterStart(std::shared_future<std::vector<QImage>> marks) {
    new WindowIconAfterStart(std::move(marks));
}

// Whether Qt Quick is going to draw with OpenGL through GLX on an X display: its hardware
// scene graph (not the software one, whichever way it was asked for), on OpenGL.
bool drawsWithGlx() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    if (backend.isEmpty()) backend = qgetenv("QMLSCENE_DEVICE");
    if (!backend.isEmpty() && backend != "rhi") return false;
    const QString chosen = QQuickWindow::sceneGraphBackend();
    if (!chosen.isEmpty() && chosen != QLatin1String("rhi")) return false;
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) return false;
    const QByteArray integration = qgetenv("QT_XCB_GL_INTEGRATION");
    return integration.isEmpty() || integration == "xcb_glx";
}

// The surface format Qt Quick asks for a window drawn with OpenGL whose colour is transparent,
// as the panel's is: the default format, double-buffered, with a depth and a stencil buffer and an
// alpha channel.
QSurfaceFormat transparentWindowFormat() {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    if (format.depthBufferSize() == -1) format.setDepthBufferSize(24);
    if (format.stencilBufferSize() == -1) format.setStencilBufferSize(8);
    if (format.swapBehavior() == QSurfaceFormat::DefaultSwapBehavior) format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setAlphaBufferSize(8);
    return format;
}

// Loads the plugins of the Qt modules the panel imports whose types are not linked into the
// program (Qt loads them itself when the panel's imports are read, or finds them loaded): the
// worker script module QtQml imports, the layouts, the templates and the labs' platform module,
// each named by its module's qmldir in Qt's own module folder. A plugin stays loaded once loaded.
void loadPanelModulePlugins() {
    const QDir modules(QLibraryInfo::path(QLibraryInfo::QmlImportsPath));
    for (const char* module : {"QtQml/WorkerScript", "QtQuick/Layouts", "QtQuick/Templates", "Qt/labs/platform"}) {
        const QDir folder(modules.filePath(QString::fromLatin1(module)));
        QFile qmldir(folder.filePath(QStringLiteral("qmldir")));
        if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        while (!qmldir.atEnd()) {
            // "[optional] plugin <name> [<folder>]"
            QList<QByteArray> words = qmldir.readLine().simplified().split(' ');
            if (words.value(0) == "optional") words.removeFirst();
            if (words.value(0) != "plugin" || words.size() < 2) continue;
            const QString place = words.size() > 2 ? folder.filePath(QString::fromUtf8(words[2])) : folder.path();
            const QString file = QDir(place).filePath(QStringLiteral("lib%1.so").arg(QString::fromUtf8(words[1])));
            if (QFile::exists(file)) QPluginLoader(file).load();
        }
    }
}

// Whether `window` can draw with `context`, made for transparentWindowFormat() beforehand: it asks
// for that format (no environment variable of Qt's changed it), on the X screen of the context.
bool drawsWith(const QOpenGLContext& context, const QQuickWindow& window) {
    if (window.requestedFormat() != transparentWindowFormat()) return false;
    const QScreen* screen = context.screen();
    return screen && screen->virtualSiblings().size() == QGuiApplication::screens().size();
}

}  // namespace

void TonlarkApp::registerBusObjects(ApplicationBus& bus) {
    // The automation actions, over the model once the delegate publishes it; they live as long
    // as the application object.
    auto* automation = new AutomationService([] { return sharedAppModel(); }, QCoreApplication::instance());
    bus.registerObject(QString::fromLatin1(BusNames::actionsPath), &automation->busObject());
}

int TonlarkApp::main(int argc, char** argv, const std::function<void(QQmlEngine&)>& installScreens) {
    if (!displayReachable()) {
        say("no graphical display to show the status item and the mixer on (DISPLAY and WAYLAND_DISPLAY name none "
            "that answers); start Tonlark inside a desktop session.");
        return 2;
    }
    std::vector<std::string> arguments(argv, argv + argc);

    Kit::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tonlark"));
    QApplication::setApplicationVersion(QStringLiteral(TONLARK_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.tonlark.Tonlark"));
    // Closing the mixer window leaves the program running in the status area.
    QApplication::setQuitOnLastWindowClosed(false);

    // What the first panel needs and other threads can prepare while this one starts the rest
    // (from the claim below, which waits for the session bus): the fonts and the drawn mark of the
    // window icon.
    std::future<void> fonts = std::async(std::launch::async, [] { Typography::family(); });
    std::shared_future<std::vector<QImage>> marks = std::async(std::launch::async, drawnMarks).share();

    // When the scene graph draws with OpenGL on X, the display's driver is set up and the panel's
    // OpenGL context made on a thread of its own, and the panel draws with that context. The
    // thread first loads the plugins of the panel's Qt modules, which the engine's imports below
    // would load while the driver loads (each load waits for the other); the driver follows once
    // the platform is made (its sound server's modules are loaded as it starts), while the engine,
    // the imports, the status item, the hot keys and the panel's content are made.
    std::optional<GraphicsDriverWarmUp> graphicsDriver;
    if (drawsWithGlx()) graphicsDriver.emplace(transparentWindowFormat(), loadPanelModulePlugins);

    // One instance per session: a second start reaches the running one and ends.
    AppDelegate* delegate = nullptr;
    ApplicationObject application([&delegate] {
        if (delegate) delegate->reopen();
    });
    DBusApplicationBus bus;
    switch (SingleInstance::claim(bus, application, registerBusObjects, say)) {
    case SingleInstance::Outcome::first:
        break;
    case SingleInstance::Outcome::reopened:
        return 0;
    case SingleInstance::Outcome::unreachable:
        return 1;
    }
    // A connection that stops answering (Qt's bus connection can stop reading for good) is
    // told, since nothing on the bus reaches this instance from then on.
    std::unique_ptr<BusWatchdog> watchdog;
    if (bus.connected()) {
        watchdog = std::make_unique<BusWatchdog>(QDBusConnection::sessionBus(), [] {
            say("the session bus stopped answering; the automation actions and a second start cannot reach this "
                "instance until Tonlark starts again.");
        });
    }

    // Every way out runs the same stop, which gives every application its normal sound back.
    std::unique_ptr<DesktopPlatform> platform;
    TerminationSignals terminationSignals([&platform](int signal) {
        if (signal == SIGUSR1) {
            if (platform) platform->writeAudioReport();
            return;
        }
        QCoreApplication::quit();
    });

    try {
        platform = std::make_unique<DesktopPlatform>();
    } catch (const AudioScenarioError& error) {
        say(error.what());
        return 1;
    }
    if (graphicsDriver) graphicsDriver->loadDriver();
    TonlarkReviewPrompt::install(arguments, platform->defaults(), SystemClock::shared(), std::string(TONLARK_VERSION));
    // The panel and the mixer tell while the preferences cannot be saved.
    platform->setSaveProblemChanged([] {
        if (AppModel* model = sharedAppModel()) model->mixer().refreshSaveProblem();
    });

    // The screens: the engine's loader thread imports their modules and reads the panel's while
    // this thread goes on. The import paths are set before the first import: the loader thread
    // reads them unguarded, and every install below finds its path there already.
    Appearance appearance;
    DesktopIconTheme icons;
    QQmlEngine engine;
    Kit::addImportPath(engine);
    const MenuBarController::ModuleImports moduleImports(engine);
    DesktopAppearance desktopAppearance(appearance);
    desktopAppearance.start();
    ApplicationPalette::follow(appearance);
    fonts.wait();
    Kit::install(engine, appearance);
    Shell::install(engine, &icons);
    if (installScreens) installScreens(engine);
    std::unique_ptr<QQmlComponent> panelLoading = MenuBarController::startLoadingPanel(engine);

    SystemStatusTray tray;
    if (!platform->hasDesktopKeys()) {
        say("the desktop offers no global key grabs (no X display); the panel opens from the status item.");
    }

    AppDelegate::Platform given;
    given.defaults = &platform->defaults();
    given.services = platform->services();
    given.tray = &tray;
    given.appearance = &appearance;
    given.engine = &engine;
    given.terminate = [] { QCoreApplication::quit(); };
    if (graphicsDriver) {
        // The panel's platform window is made and shown once the driver is set up, while the
        // thread still makes the context, which the window gets before it is first drawn.
        // The panel's pictures are painted while this thread would wait for the driver.
        given.panelMaking.beforeFirstShow = [&graphicsDriver](QQuickWindow& window) {
            Kit::paintAhead(window);
            graphicsDriver->waitForDisplay();
        };
        given.panelMaking.afterFirstShow = [&graphicsDriver](QQuickWindow& window) {
            std::unique_ptr<QOpenGLContext> context = graphicsDriver->takeContext();
            graphicsDriver.reset();
            if (!context || !drawsWith(*context, window)) return;
            window.setGraphicsDevice(QQuickGraphicsDevice::fromOpenGLContext(context.get()));
            // The window's scene graph lets go of the context in the window's destructor, before
            // its children go.
            context.release()->setParent(&window);
        };
    }
    AppDelegate appDelegate(std::move(given));
    delegate = &appDelegate;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &appDelegate, [&appDelegate] { appDelegate.terminate(); });
    // The session ends: the sound comes back before the session manager ends the process.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &appDelegate,
                     [&appDelegate, &platform](QSessionManager&) {
                         appDelegate.terminate();
                         platform->flushDefaults();
                         QCoreApplication::quit();
                     });

    appDelegate.launch();
    setWindowIconAfterStart(std::move(marks));
    panelLoading.reset();
    const int status = QApplication::exec();
    appDelegate.terminate();
    platform->flushDefaults();  // the preferences' waiting writes reach the disk
    platform->setSaveProblemChanged(nullptr);
    platform->writeAudioReport();
    delegate = nullptr;
    TonlarkReviewPrompt::uninstall();
    return status;
}

}  // namespace tonlark
