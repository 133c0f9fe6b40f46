#pragma once

// The shell on a simulated machine: the model world of tests/model, an in-memory status item,
// a QML engine with the kit and the shell's module, and the status-icon controller over them.

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <memory>

#include "model/ModelWorld.h"
#include "platform/appearance/Appearance.h"
#include "platform/tray/InMemoryStatusTray.h"
#include "shell/MenuBarController.h"
#include "shell/Shell.h"
#include "shell/ShellActions.h"
#include "ui/kit/Kit.h"

namespace tonlark::testing {

inline std::string shellScenario() { return modelScenario({appProcess(501, "com.example.player", "Player", -6)}); }

class ShellWorld final {
public:
    ShellWorld() : world(shellScenario()) {
        Kit::install(engine, appearance);
        Shell::install(engine);
    }
    ~ShellWorld() {
        controller.reset();
        actions.reset();
    }

    MenuBarController& start() {
        AppModel& model = world.makeModel();
        actions = std::make_unique<ShellActions>(model, [this] { ++terminations; });
        controller = std::make_unique<MenuBarController>(model, tray, engine, appearance, *actions);
        return *controller;
    }
    AppModel& model() { return *world.model; }

    // Lets the queued work of the event loop run (queued panel shows, icon updates).
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    ModelWorld world;
    InMemoryStatusTray tray;
    Appearance appearance;
    QQmlEngine engine;
    std::unique_ptr<ShellActions> actions;
    std::unique_ptr<MenuBarController> controller;
    int terminations = 0;
};

}  // namespace tonlark::testing
