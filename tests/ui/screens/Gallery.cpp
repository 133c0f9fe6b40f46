#include "Gallery.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QQmlComponent>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "shell/Shell.h"
#include "support/GalleryLooks.h"
#include "ui/editors/Editors.h"
#include "ui/kit/Kit.h"
#include "ui/settings/Settings.h"
#include "ui/window/Window.h"

namespace tonlark {
namespace gallery {

namespace {

int problems = 0;

void handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    if (text.contains(QLatin1String("This plugin does not support"))) return;  // offscreen platform
    if (text.contains(QLatin1String("XDG_RUNTIME_DIR"))) return;
    ++problems;
    std::fprintf(stderr, "screens: %s\n", qPrintable(text));
}

std::map<std::string, Pages>& registry() {
    static std::map<std::string, Pages> pages;
    return pages;
}

}  // namespace

std::string standardScenario() {
    using testing::appProcess;
    return testing::modelScenario({appProcess(501, "com.example.player", "Player", -6),
                                   appProcess(502, "com.example.calls", "Calls", -14)});
}

void startDiscovery(ModelWorld& world, AppModel& model) {
    model.startMonitoring();
    world.scheduler.runDue();
    world.advance(1.5);
}

bool registerPages(const char* name, Pages pages) {
    registry().emplace(name, std::move(pages));
    return true;
}

Gallery::Gallery(QString out) : out_(std::move(out)) {
    Kit::install(engine_, appearance_);
    Shell::install(engine_);
    Window::install(engine_);
    Editors::install(engine_);
    Settings::install(engine_);
}

bool Gallery::draw(const QString& screen, const QUrl& url, const QVariantMap& properties,
                   const std::function<void(QQuickItem&)>& prepare, QSize size) {
    QQmlComponent component(&engine_, url);
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    auto* root = qobject_cast<QQuickItem*>(object.get());
    if (!root) {
        std::fprintf(stderr, "screens: %s: %s\n", qPrintable(screen), qPrintable(component.errorString()));
        return false;
    }
    QQuickWindow window;
    window.setColor(Qt::transparent);
    root->setParentItem(window.contentItem());
    if (size.isValid()) {
        window.resize(size);
    } else {
        window.resize(std::max(1, int(root->implicitWidth())), std::max(1, int(root->implicitHeight())));
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    if (prepare) prepare(*root);
    const bool drawn = drawAll(window, *root, screen, size);
    root->setParentItem(nullptr);
    object.reset();
    return drawn;
}

bool Gallery::drawAll(QQuickWindow& window, QQuickItem& root, const QString& screen, QSize size) {
    for (const auto& look : test::galleryLooks) {
        appearance_.setFlags(look.flags);
        QTest::qWait(20);  // bindings, image loads and repaints
        if (size.isValid()) {
            root.setSize(QSizeF(size));
            window.resize(size);
        } else {
            root.setSize(QSizeF(root.implicitWidth(), root.implicitHeight()));
            window.resize(std::max(1, int(root.implicitWidth())), std::max(1, int(root.implicitHeight())));
        }
        QTest::qWait(20);
        const QImage image = window.grabWindow();
        const QString path = QDir(out_).filePath(QStringLiteral("%1-%2.png").arg(screen, QLatin1String(look.name)));
        if (image.isNull() || !image.save(path)) {
            std::fprintf(stderr, "screens: cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("screens: wrote %s\n", qPrintable(path));
    }
    return true;
}

}  // namespace gallery
}  // namespace tonlark

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("1.4.0"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qInstallMessageHandler(tonlark::gallery::handler);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery/screens");
    // A second argument draws only the sets whose names begin with it.
    const std::string only = argc > 2 ? argv[2] : "";
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "screens: cannot create %s\n", qPrintable(out));
        return 1;
    }

    bool ok = true;
    {
        tonlark::gallery::Gallery gallery(out);
        for (const auto& [name, pages] : tonlark::gallery::registry()) {
            if (name.rfind(only, 0) != 0) continue;
            if (!pages(gallery)) {
                std::fprintf(stderr, "screens: %s could not be drawn\n", name.c_str());
                ok = false;
            }
        }
    }
    if (tonlark::gallery::problems > 0) {
        std::fprintf(stderr, "screens: %d warning(s)\n", tonlark::gallery::problems);
        return 1;
    }
    return ok ? 0 : 1;
}
