// The screens gallery: every screen built so far, each in the states users meet it in, on the
// simulated machine of the model tests (fixed processes, clock and locale), drawn in each
// appearance into one PNG per screen and appearance in the folder given as the first argument.
// Exits non-zero on any Qt or QML warning.
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ModelWorld.h"
#include "platform/appearance/Appearance.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/Shell.h"
#include "shell/ShellActions.h"
#include "support/GalleryLooks.h"
#include "ui/kit/Kit.h"

namespace {

using tonlark::AppModel;
using tonlark::RecoveryKind;
using tonlark::testing::ModelWorld;

// Counts the messages that handler() lets through. main() turns any count above zero into a
// failing exit code, even when every picture was written.
int problems = 0;

// Debug and info messages are dropped, and so are two that come from the environment and not from
// the screens. Whatever remains is counted and printed, so a new harmless message must be listed
// here or the run fails.
void handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    if (text.contains(QLatin1String("This plugin does not support"))) return;  // offscreen platform
    if (text.contains(QLatin1String("XDG_RUNTIME_DIR"))) return;
    ++problems;
    std::fprintf(stderr, "screens: %s\n", qPrintable(text));
}

// The machine every screen is drawn on: two applications playing on the speakers.
std::string galleryScenario() {
    using tonlark::testing::appProcess;
    return tonlark::testing::modelScenario({appProcess(501, "com.example.player", "Player", -6),
                                            appProcess(502, "com.example.calls", "Calls", -14)});
}

// One state of the panel: what is done to a fresh model (and the panel's page) before drawing.
struct PanelState {
    const char* name;
    // Called when the page is already in an exposed window, so changes made here reach live
    // bindings.
    std::function<void(ModelWorld&, AppModel&, tonlark::MixerPanelNavigation&, QQuickItem& root)> prepare;
};

// Monitoring only starts to show applications once the world's scheduler has run and its clock has
// moved on. Both are driven by hand, so the 1.5 seconds are simulated and the result is the same
// on each run.
void startDiscovery(ModelWorld& world, AppModel& model) {
    model.startMonitoring();
    world.scheduler.runDue();
    world.advance(1.5);
}

void showError(AppModel& model, const char* text, RecoveryKind kind) {
    model.setError(std::string(text));
    model.setErrorContext(kind);
}

// Draws states one after another with a single QML engine and a single appearance. Each state
// brings its own world and model, while the appearance carries over, which is why drawAll sets its
// flags anew for each picture.
class Gallery final {
public:
    explicit Gallery(QString out) : out_(std::move(out)) {
        // Both installs have to come before the first component is loaded, as the pages use what
        // they set up in the engine.
        tonlark::Kit::install(engine_, appearance_);
        tonlark::Shell::install(engine_);
    }

    // Draws the panel in one state in every appearance; false when it cannot.
    bool drawPanel(const PanelState& state) {
        ModelWorld world(galleryScenario());
        AppModel& model = world.makeModel();
        tonlark::ShellActions actions(model, [] {});
        tonlark::MixerPanelNavigation navigation;

        QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Shell/PanelFrame.qml")));
        // The objects are passed as initial properties so that they are in place before the
        // bindings are first evaluated; set afterwards, the page would start with null ones.
        std::unique_ptr<QObject> object(component.createWithInitialProperties({
            {QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)},
            {QStringLiteral("navigation"), QVariant::fromValue<QObject*>(&navigation)},
            {QStringLiteral("shell"), QVariant::fromValue<QObject*>(&actions)},
        }));
        auto* root = qobject_cast<QQuickItem*>(object.get());
        // Covers a component with errors as well as a root that is not a visual item. The error
        // text is empty in the second case.
        if (!root) {
            std::fprintf(stderr, "screens: %s\n", qPrintable(component.errorString()));
            return false;
        }
        QQuickWindow window;
        window.setColor(Qt::transparent);
        root->setParentItem(window.contentItem());
        window.resize(int(root->implicitWidth()), int(root->implicitHeight()));
        window.show();
        // A window that is not exposed may have nothing rendered to grab, so a timeout counts as a
        // failed state.
        if (!QTest::qWaitForWindowExposed(&window)) return false;

        state.prepare(world, model, navigation, *root);
        const bool drawn = drawAll(window, *root, QStringLiteral("panel-%1").arg(QLatin1String(state.name)));
        // Taken apart in order: the page leaves the window, is deleted, and only then is the model
        // released. The page holds plain pointers, and its bindings must not outlive the model
        // they read.
        root->setParentItem(nullptr);
        object.reset();
        world.model.reset();
        return drawn;
    }

private:
    bool drawAll(QQuickWindow& window, QQuickItem& root, const QString& screen) {
        for (const auto& look : tonlark::test::galleryLooks) {
            appearance_.setFlags(look.flags);
            // Keeps the event loop running for the time given, which a plain sleep would not do.
            QTest::qWait(20);  // bindings, image loads and repaints
            // The page's implicit size can change with the look or with what prepare did, so it is
            // read again after the first wait. The second wait lets the layout follow the new size
            // before the grab.
            root.setSize(QSizeF(root.implicitWidth(), root.implicitHeight()));
            window.resize(int(root.implicitWidth()), int(root.implicitHeight()));
            QTest::qWait(20);
            const QImage image = window.grabWindow();
            const QString path = QDir(out_).filePath(QStringLiteral("%1-%2.png").arg(screen, QLatin1String(look.name)));
            // The first picture that cannot be taken or written ends the state, and its remaining
            // looks are skipped.
            if (image.isNull() || !image.save(path)) {
                std::fprintf(stderr, "screens: cannot write %s\n", qPrintable(path));
                return false;
            }
            std::printf("screens: wrote %s\n", qPrintable(path));
        }
        return true;
    }

    QString out_;
    // Declared before the engine because members are destroyed in reverse order: the engine, which
    // was given the appearance, goes first.
    tonlark::Appearance appearance_;
    QQmlEngine engine_;
};

}  // namespace

int main(int argc, char** argv) {
    // Has to happen before QApplication is constructed, since that is when the platform is chosen.
    // Values already set by the caller are kept, so the gallery can also be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("1.4.0"));
    // Keeps the format of numbers and dates independent of the machine's own locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Messages from the construction of QApplication above come too early to be counted.
    qInstallMessageHandler(handler);
    // Without an argument the pictures go to a folder relative to the working directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery/screens");
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "screens: cannot create %s\n", qPrintable(out));
        return 1;
    }

    using Nav = tonlark::MixerPanelNavigation;
    const std::vector<PanelState> panelStates = {
        {"introduction", [](ModelWorld&, AppModel&, Nav&, QQuickItem&) {}},
        {"live", [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) { startDiscovery(w, m); }},
        {"paused",
         [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) {
             startDiscovery(w, m);
             m.pauseControl();
         }},
        {"error-general",
         [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) {
             startDiscovery(w, m);
             showError(m, "Control of Player repeatedly stopped. Normal audio is restored; enable control again to retry.",
                       RecoveryKind::general);
         }},
        {"error-audio-access",
         [](ModelWorld&, AppModel& m, Nav&, QQuickItem&) {
             showError(m, "Tonlark could not capture application audio. Allow audio access, then retry.",
                       RecoveryKind::audioAccess);
         }},
        {"error-interrupted",
         [](ModelWorld&, AppModel& m, Nav&, QQuickItem&) {
             showError(m, AppModel::previousSessionText, RecoveryKind::general);
         }},
        {"error-shortcut-target",
         [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) {
             startDiscovery(w, m);
             showError(m, "No app is playing to act on. Choose a target app for the shortcut.",
                       RecoveryKind::shortcutTarget);
         }},
        {"cleanup-required",
         [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) {
             startDiscovery(w, m);
             m.requireCleanup("Tonlark could not restore Player's audio. Quit Tonlark to restore normal audio.");
             // Runs the work that is due on the simulated scheduler, so that the picture shows its
             // outcome.
             w.scheduler.runDue();
         }},
        {"reset-confirmation",
         [](ModelWorld& w, AppModel& m, Nav&, QQuickItem& root) {
             startDiscovery(w, m);
             if (auto* actions = root.findChild<QQuickItem*>(QStringLiteral("sessionActions"))) {
                 actions->setProperty("confirmingReset", true);
             }
         }},
        {"settings", [](ModelWorld&, AppModel&, Nav& n, QQuickItem&) { n.setShowingSettings(true); }},
    };

    bool ok = true;
    {
        // The inner block destroys the gallery, and with it the engine, before the count is read,
        // so warnings raised during teardown count too.
        Gallery gallery(out);
        // The drawing stands before && so that a failed state does not stop the ones after it.
        for (const auto& state : panelStates) ok = gallery.drawPanel(state) && ok;
    }
    if (problems > 0) {
        std::fprintf(stderr, "screens: %d warning(s)\n", problems);
        return 1;
    }
    return ok ? 0 : 1;
}
