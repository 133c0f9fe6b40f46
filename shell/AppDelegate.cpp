/*
 * Builds the model, then the actions, then the menu bar controller in launch, and takes them down
 * in reverse, because the later ones are handed references to the earlier. Until launch has run,
 * the other commands do nothing, since each checks its pointer first.
 */
#include "shell/AppDelegate.h"

#include <cstdio>

#include "core/ReviewPrompt.h"
#include "library/PanelShortcut.h"
#include "shell/MenuBarController.h"
#include "shell/SharedAppModel.h"
#include "shell/ShellActions.h"

namespace tonlark {

AppDelegate::AppDelegate(Platform platform, QObject* parent) : QObject(parent), platform_(std::move(platform)) {}

AppDelegate::~AppDelegate() {
    // The views go before the model they show.
    menuBar_.reset();
    actions_.reset();
    // The model shuts down while it is still whole and after its views are gone; it is null if
    // launch never ran.
    if (model_) model_->shutdown();
    model_.reset();
}

void AppDelegate::launch() {
    // A second pass would destroy the model that the existing actions and controller were given.
    if (model_) return;
    TonlarkReviewPrompt::recordLaunch();
    model_ = std::make_unique<AppModel>(true, *platform_.defaults, platform_.services);
    publishSharedAppModel(model_.get());
    actions_ = std::make_unique<ShellActions>(*model_, platform_.terminate);
    menuBar_ = std::make_unique<MenuBarController>(*model_, *platform_.tray, *platform_.engine, *platform_.appearance,
                                                   *actions_, nullptr, platform_.panelMaking);
    // The panel's settings page shows this too; a program started from a terminal says it at once.
    if (PanelShortcut* shortcut = model_->panelShortcut(); shortcut && shortcut->failure()) {
        std::fprintf(stderr, "tonlark: panel shortcut: %s\n", shortcut->failure()->c_str());
    }
}

void AppDelegate::reopen() {
    if (model_) model_->showMixer();
}

void AppDelegate::terminate() {
    if (menuBar_) menuBar_->stop();
}

void AppDelegate::openMixerSection(MixerSection section) {
    if (model_) model_->openMixer(section);
}

}  // namespace tonlark
