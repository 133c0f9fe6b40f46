#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "model/AppModel.h"
#include "model/MixerSection.h"
#include "shell/MenuBarController.h"

class QQmlEngine;

namespace tonlark {

class Appearance;
class ShellActions;
class StatusTray;
class UserDefaults;

// The program's start-up and shut-down wiring: it owns the one model of the process and the
// status-icon controller, publishes the model for the automation actions, turns a reopen into
// showing the mixer window, and stops the controller when the program ends. Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    // What the delegate is given; everything must outlive it.
    struct Platform final {
        UserDefaults* defaults = nullptr;
        AppModel::Services services;
        StatusTray* tray = nullptr;
        Appearance* appearance = nullptr;
        QQmlEngine* engine = nullptr;
        // Ends the program's event loop (the stop runs on the way out).
        std::function<void()> terminate;
        // What runs around the making of the panel (optional).
        MenuBarController::PanelMaking panelMaking;
    };

    explicit AppDelegate(Platform platform, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Records the launch for the review prompt, makes the model, publishes it and makes the
    // status-icon controller. Once.
    void launch();
    // A second start of the program: the mixer window, on the section it last had.
    void reopen();
    // The program ends: the controller's stop restores every application's normal sound.
    void terminate();
    // The commands "Open Mixer" and "Settings…": the mixer window on a section.
    void openMixerSection(MixerSection section);

    AppModel* model() const { return model_.get(); }
    MenuBarController* menuBar() const { return menuBar_.get(); }

private:
    Platform platform_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<ShellActions> actions_;
    std::unique_ptr<MenuBarController> menuBar_;
};

}  // namespace tonlark
