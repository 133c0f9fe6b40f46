// The yardstick of the desktop probe: a trivial Qt Quick program, one window with a rectangle,
// linked to Qt Quick alone and drawn with Qt's own defaults. It prints the time from its launch
// to its first frame, then its memory a second later, and ends.
//
//   trivial_window

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <memory>

#include "bench/shell/ProcessFigures.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nWindow { width: 400; height: 300; visible: true; "
                      "Rectangle { anchors.fill: parent; color: \"white\" } }",
                      QUrl());
    std::unique_ptr<QObject> made(component.create());
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    bool drawn = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&drawn, &app] {
        if (drawn) return;
        drawn = true;
        std::printf("start to first frame %.1f ms\n", tonlark::bench::sinceLaunch());
        std::fflush(stdout);
        QTimer::singleShot(1000, &app, [] {
            tonlark::bench::reportMemory("trivial window shown");
            QCoreApplication::quit();
        });
    });
    QTimer::singleShot(20000, &app, [] {
        std::fprintf(stderr, "trivial_window: no frame within 20 s\n");
        QCoreApplication::exit(1);
    });
    return QGuiApplication::exec();
}
