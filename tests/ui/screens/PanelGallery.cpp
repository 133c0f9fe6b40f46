// The panel in the states users meet it in.
#include <QQuickItem>
#include <functional>
#include <string>
#include <vector>

#include "Gallery.h"
#include "library/MixerWorkspace.h"
#include "library/PanelShortcut.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/ShellActions.h"

namespace tonlark {
namespace gallery {
namespace {

using Nav = MixerPanelNavigation;

// One state of the panel: what is done to a fresh model (and the panel's page) before drawing,
// and what the user opens over it, if anything.
struct PanelState {
    const char* name;
    // Takes the root item of the page, so it runs as a callback of the draw call, once the page
    // exists, and can set properties on its items.
    std::function<void(ModelWorld&, AppModel&, Nav&, QQuickItem& root)> prepare;
    // Stays empty for states that are drawn just as prepare leaves them.
    Opening open = {};
};

// The closure copies the pointer and not the text, so the name must outlive the state table; a
// string literal does. A name may be a path such as "appRow-com.example.player/muteButton", which
// tells one row's button from another's.
Opening clicking(const char* name, Qt::MouseButton button = Qt::LeftButton) {
    return [=](QQuickWindow& window, QQuickItem&) { click(window, QString::fromLatin1(name), button); };
}

// Acts only on rows the model already lists as playing, so discovery has to run first. When no row
// has the player's id, nothing happens and the state is drawn without control.
void controlPlayer(AppModel& m) {
    for (const auto& row : m.playing()) {
        if (row->id() == "com.example.player") m.startControl(row, false);
    }
}

// Two scenes saved from the running mix; Evening applied over Night, then two levels moved.
void driftedScene(ModelWorld& w, AppModel& m) {
    startDiscovery(w, m);
    MixerWorkspace& ws = m.mixer();
    // The player stands at 0.45 when Night is saved and at 0.8 when Evening is saved, so the two
    // scenes differ in that level.
    ws.setVolume("com.example.player", 0.45);
    ws.saveScene("Night");
    ws.setVolume("com.example.player", 0.8);
    ws.saveScene("Evening");
    // The outer loop goes over the names to fix the order: Night is applied first and Evening
    // last, wherever they stand in the library. Turning the loops round would leave the order to
    // the library.
    for (const char* name : {"Night", "Evening"}) {
        for (const AudioScene& scene : ws.library().scenes) {
            if (scene.name == name) ws.applyUserScene(scene.id);
        }
    }
    // Nothing is saved after this point. The player goes to 0.6 where Evening was saved at 0.8,
    // and the mix stays different from the scene applied last.
    ws.setVolume("com.example.player", 0.6);
    ws.setVolume("com.example.calls", 0.3);
}

void callMix(ModelWorld& w, AppModel& m) {
    driftedScene(w, m);
    MixerWorkspace& ws = m.mixer();
    ws.configureCallsScene("com.example.calls", "com.example.player");
    // The Calls scene is found by its preset and not by a name, since the two scenes saved by
    // driftedScene are in the same library.
    for (const AudioScene& scene : ws.library().scenes) {
        if (scene.preset == ScenePreset::calls) ws.startCallMix(scene.id);
    }
}

// An error has two parts, the text and the kind of recovery that goes with it. Each caller passes
// both, so no state keeps a kind that belongs to another text.
void showError(AppModel& model, const char* text, RecoveryKind kind) {
    model.setError(std::string(text));
    model.setErrorContext(kind);
}

const std::vector<PanelState>& panelStates() {
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid while the pages are drawn.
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
             // Work that has fallen due on the simulated scheduler does not run by itself; this
             // runs it before the picture is taken.
             w.scheduler.runDue();
         }},
        {"reset-confirmation",
         [](ModelWorld& w, AppModel& m, Nav&, QQuickItem& root) {
             startDiscovery(w, m);
             // When the item is not found the state is still drawn, only without the confirmation,
             // and no failure is reported. The property name has to match the QML one too:
             // setProperty() on an undeclared name just adds a dynamic property.
             if (auto* actions = root.findChild<QQuickItem*>(QStringLiteral("sessionActions"))) {
                 actions->setProperty("confirmingReset", true);
             }
         }},
        {"settings", [](ModelWorld&, AppModel&, Nav& n, QQuickItem&) { n.setShowingSettings(true); }},
        {"settings-shortcut-failure",
         [](ModelWorld&, AppModel& m, Nav& n, QQuickItem&) {
             // Needs a model that has a panel shortcut, as the pointer is followed without a test.
             PanelShortcut& shortcut = *m.panelShortcut();
             shortcut.setAction([] {});
             // The key code is read back from the current chord, so the modifiers are the only
             // part that changes.
             shortcut.setChord(ShortcutChord{shortcut.chord().keyCode, 0});  // no Control, Alt or Super
             n.setShowingSettings(true);
         }},
        {"scene-drifted", [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) { driftedScene(w, m); }},
        {"scene-changes",
         [](ModelWorld& w, AppModel& m, Nav&, QQuickItem& root) {
             driftedScene(w, m);
             // Set on the item directly instead of through a click. The drift comes first, so that
             // there are changes to list when the view is opened.
             if (auto* actions = findItem(&root, QStringLiteral("sceneInlineActions"))) {
                 actions->setProperty("showingChanges", true);
             }
         }},
        {"scene-save-prompt",
         [](ModelWorld& w, AppModel& m, Nav&, QQuickItem& root) {
             driftedScene(w, m);
             if (auto* picker = findItem(&root, QStringLiteral("scenePicker"))) picker->setProperty("saving", true);
         }},
        {"scene-update-prompt",
         [](ModelWorld& w, AppModel& m, Nav&, QQuickItem& root) {
             driftedScene(w, m);
             if (auto* picker = findItem(&root, QStringLiteral("scenePicker"))) {
                 // Has to be the name of a scene that driftedScene saved.
                 picker->setProperty("replacing", QStringLiteral("Evening"));
             }
         }},
        {"scene-drifted-controlled",
         [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) {
             driftedScene(w, m);
             // Relies on the discovery done inside driftedScene; the half second after it lets the
             // start of control proceed on the simulated clock.
             controlPlayer(m);
             w.advance(0.5);
         }},
        {"call-mix", [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) { callMix(w, m); }},
        {"scene-menu-open", [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) { driftedScene(w, m); },
         clicking("scenePickerButton")},
        {"call-mix-menu-open", [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) { callMix(w, m); },
         clicking("scenePickerButton")},
        {"output-selector-open", [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) { startDiscovery(w, m); },
         clicking("outputPicker")},
        {"session-menu-open", [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) { startDiscovery(w, m); },
         clicking("sessionMenuButton")},
        {"timed-mute-menu-open",
         [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) {
             startDiscovery(w, m);
             controlPlayer(m);
             w.advance(0.5);
         },
         clicking("appRow-com.example.player/muteButton", Qt::RightButton)},
        {"app-actions-menu-open", [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) { startDiscovery(w, m); },
         clicking("appRow-com.example.player/actionsButton")},
    };
    return states;
}

GALLERY_PAGES("panel", [](Gallery& gallery) {
    bool ok = true;
    for (const PanelState& state : panelStates()) {
        // Each state gets a world, a model and a navigation of its own, so a scene or an error
        // left by one state cannot show up in the next picture.
        ModelWorld world(standardScenario());
        AppModel& model = world.makeModel();
        ShellActions actions(model, [] {});
        Nav navigation;
        const QString screen = QStringLiteral("panel-%1").arg(QLatin1String(state.name));
        // QML receives plain pointers to these three objects. They are locals of the loop body and
        // so outlive the draw call that uses them.
        const QVariantMap properties{
            {QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)},
            {QStringLiteral("navigation"), QVariant::fromValue<QObject*>(&navigation)},
            {QStringLiteral("shell"), QVariant::fromValue<QObject*>(&actions)},
        };
        // The draw call stands to the left of && on purpose: with ok first, one failed state would
        // keep all the later ones from being drawn. The result still turns false for good after a
        // failure.
        ok = gallery.draw(screen, QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Shell/PanelFrame.qml")), properties,
                          [&](QQuickItem& root) { state.prepare(world, model, navigation, root); }, {}, state.open) &&
             ok;
    }
    return ok;
});

}  // namespace
}  // namespace gallery
}  // namespace tonlark
