// The kit gallery: draws every element of the UI kit in each appearance (light and dark, each also with
// increased contrast and with reduced transparency) and writes one PNG file per appearance into the
// folder given as the first argument. Exits non-zero on any QML or Qt warning, so it doubles as a test
// that the whole kit loads and renders.
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>

#include "platform/appearance/Appearance.h"
#include "support/GalleryLooks.h"
#include "ui/kit/Kit.h"

namespace {

int problems = 0;

void handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    if (text.contains(QLatin1String("This plugin does not support"))) return;  // offscreen platform
    ++problems;
    std::fprintf(stderr, "gallery: %s\n", qPrintable(text));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(handler);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "gallery: cannot create %s\n", qPrintable(out));
        return 1;
    }

    tonlark::Appearance appearance;
    QQmlEngine engine;
    tonlark::Kit::install(engine, appearance);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/gallery/Gallery.qml")));
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "gallery: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    root->setParentItem(window.contentItem());
    window.resize(int(root->width()), int(root->height()));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;

    for (const auto& look : tonlark::test::galleryLooks) {
        appearance.setFlags(look.flags);
        QTest::qWait(20);  // let bindings, image loads and repaints settle
        const QImage image = window.grabWindow();
        const QString path = QDir(out).filePath(QStringLiteral("kit-%1.png").arg(QLatin1String(look.name)));
        if (image.isNull() || !image.save(path)) {
            std::fprintf(stderr, "gallery: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("gallery: wrote %s\n", qPrintable(path));
    }
    delete root;
    if (problems > 0) {
        std::fprintf(stderr, "gallery: %d warning(s)\n", problems);
        return 1;
    }
    return 0;
}
