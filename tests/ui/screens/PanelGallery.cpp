// The panel in the states users meet it in.
#include <QQuickItem>
#include <string>
#include <vector>

#include "Gallery.h"
#include "library/MixerWorkspace.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/ShellActions.h"

namespace tonlark {
namespace gallery {
namespace {

using Nav = MixerPanelNavigation;

// One state of the panel: what is done to a fresh model (and the panel's page) before drawing.
struct PanelState {
    const char* name;
    std::function<void(ModelWorld&, AppModel&, Nav&, QQuickItem& root)> prepare;
};

void showError(AppModel& model, const char* text, RecoveryKind kind) {
    model.setError(std::string(text));
    model.setErrorContext(kind);
}

const std::vector<PanelState>& panelStates() {
    static const std::vector<PanelState> states = {
        {"introduction", [](ModelWorld&, AppModel&, Nav&, QQuickItem&) {}},
        {"live", [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) { startDiscovery(w, m); }},
        {"master",
         [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) {
             m.mixer().setMasterEnabled(true);
             m.mixer().setMasterVolume(0.7);
             startDiscovery(w, m);
         }},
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
    return states;
}

GALLERY_PAGES("panel", [](Gallery& gallery) {
    bool ok = true;
    for (const PanelState& state : panelStates()) {
        ModelWorld world(standardScenario());
        AppModel& model = world.makeModel();
        ShellActions actions(model, [] {});
        Nav navigation;
        ok = gallery.draw(QStringLiteral("panel-%1").arg(QLatin1String(state.name)),
                          QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Shell/PanelFrame.qml")),
                          {
                              {QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)},
                              {QStringLiteral("navigation"), QVariant::fromValue<QObject*>(&navigation)},
                              {QStringLiteral("shell"), QVariant::fromValue<QObject*>(&actions)},
                          },
                          [&](QQuickItem& root) { state.prepare(world, model, navigation, root); }) &&
             ok;
    }
    return ok;
});

}  // namespace
}  // namespace gallery
}  // namespace tonlark
