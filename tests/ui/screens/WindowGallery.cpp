// The mixer window in the states users meet it in: each section, the live mixer with groups,
// and the inspector of a controlled, an uncontrolled and a refused application, at the window's
// default and smallest sizes.
#include <QQuickItem>
#include <functional>
#include <string>
#include <vector>

#include "Gallery.h"
#include "library/MixerWorkspace.h"
#include "shell/MenuBarController.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/ShellActions.h"

namespace tonlark {
namespace gallery {
namespace {

// Keeps a table of window states and draws MixerWindow.qml once for each of them. An entry joins a
// name and a size with a step that brings a fresh world and model into the wanted state, and may
// add clicks that open a menu, popover or prompt. The page function at the end walks the table and
// builds a new world, model and set of window objects for each entry, so a state starts from the
// standard scenario and not from what the entry before it left. The helpers in between hold the
// setup that several entries share.
struct WindowState {
    const char* name;
    QSize size;
    std::function<void(ModelWorld&, AppModel&)> prepare;
    // What the user opens over the window.
    Opening open = {};
};

// Clicks at the named controls in turn.
Opening clicking(std::vector<std::pair<const char*, Qt::MouseButton>> clicks) {
    // The list is captured by copy because the opening runs long after the argument is gone. Only
    // the pointers to the names are copied, so pass string literals. The order counts: an item
    // inside a menu can be clicked only after the button that opens the menu.
    return [=](QQuickWindow& window, QQuickItem&) {
        for (const auto& [name, button] : clicks) click(window, QString::fromLatin1(name), button);
    };
}
Opening clicking(const char* name, Qt::MouseButton button = Qt::LeftButton) { return clicking({{name, button}}); }

// The static null row gives the returned reference something to refer to when nothing matches.
// Callers hand the result to startControl unchecked, so discovery has to have put the player among
// the playing rows first.
const AppModel::RowPointer& playerRow(AppModel& model) {
    static AppModel::RowPointer none;
    for (const auto& row : model.playing()) {
        if (row->id() == "com.example.player") return row;
    }
    return none;
}

// Discovery on, the two applications remembered, one group holding Calls.
void withGroups(ModelWorld& world, AppModel& model) {
    startDiscovery(world, model);
    model.mixer().createGroup("Chat");
    model.mixer().addStarterGroups();
    // Takes whichever group stands first once both calls above have run. The id is copied, so it
    // stays good while the assignment and the mute change the library.
    const Uuid chat = model.mixer().library().groups.front().id;
    model.mixer().assignAppToGroup("com.example.calls", chat);
    model.setTimedMute(AppModel::MuteTarget::group(chat), 900);
}

// Selects the same id that playerRow looks for, so the states that start control do so for the
// application the inspector shows.
void inspect(ModelWorld& world, AppModel& model) {
    startDiscovery(world, model);
    model.setSelectedMixerAppID(std::string("com.example.player"));
}

// The table is a function-local static, built on the first call and kept, so the returned
// reference stays valid. Both sizes come from the controller, so the drawings follow a change made
// there.
const std::vector<WindowState>& windowStates() {
    const QSize full = MenuBarController::mixerSize;
    const QSize smallest = MenuBarController::mixerMinimumSize;
    static const std::vector<WindowState> states = {
        {"mixer-empty", full, [](ModelWorld&, AppModel&) {}},
        {"mixer", full, [](ModelWorld& w, AppModel& m) { startDiscovery(w, m); }},
        {"mixer-groups", full, withGroups},
        {"mixer-groups-minimum", smallest, withGroups},
        {"output-settings", full,
         [](ModelWorld& w, AppModel& m) {
             startDiscovery(w, m);
             m.showOutputSettings(true);
         }},
        {"scenes", full, [](ModelWorld&, AppModel& m) { m.setMixerSection(MixerSection::scenes); }},
        {"automation", full, [](ModelWorld&, AppModel& m) { m.setMixerSection(MixerSection::automation); }},
        {"history", full, [](ModelWorld&, AppModel& m) { m.setMixerSection(MixerSection::history); }},
        {"settings", full, [](ModelWorld&, AppModel& m) { m.setMixerSection(MixerSection::settings); }},
        {"inspector-uncontrolled", full, inspect},
        {"inspector-controlled", full,
         [](ModelWorld& w, AppModel& m) {
             inspect(w, m);
             m.startControl(playerRow(m), false);
             m.mixer().setEqualizer("com.example.player", -2.5, 2.5, 1.5);
             m.mixer().setLimiter("com.example.player", true, -6, 250);
             m.mixer().setSetting("com.example.player", false, 1, -0.35);
             // Simulated time moves on half a second, so what is drawn is the state reached after
             // control began, not the one at the moment of the call.
             w.advance(0.5);
         }},
        {"inspector-controlled-minimum", smallest,
         [](ModelWorld& w, AppModel& m) {
             inspect(w, m);
             m.startControl(playerRow(m), false);
             w.advance(0.5);
         }},
        {"inspector-group-menu-open", full, [](ModelWorld& w, AppModel& m) {
             // withGroups selects no application, so the selection is made here; the group picker
             // clicked afterwards belongs to the inspector.
             withGroups(w, m);
             m.setSelectedMixerAppID(std::string("com.example.player"));
         },
         clicking("groupPickerButton")},
        {"inspector-info-popover-open", full, inspect, clicking("equalizerInfoButton")},
        {"mixer-add-group-menu-open", full, [](ModelWorld& w, AppModel& m) { startDiscovery(w, m); },
         clicking("addGroupMenuButton")},
        {"mixer-new-group-prompt", full, [](ModelWorld& w, AppModel& m) { startDiscovery(w, m); },
         clicking({{"addGroupMenuButton", Qt::LeftButton}, {"newGroupItem", Qt::LeftButton}})},
        {"mixer-group-actions-menu-open", full, withGroups, clicking("groupActionsButton")},
        {"mixer-group-mute-menu-open", full, withGroups, clicking("groupMuteButton", Qt::RightButton)},
        {"mixer-rename-group-prompt", full, withGroups,
         clicking({{"groupActionsButton", Qt::LeftButton}, {"renameItem", Qt::LeftButton}})},
        {"mixer-delete-group-prompt", full, withGroups,
         clicking({{"groupActionsButton", Qt::LeftButton}, {"deleteItem", Qt::LeftButton}})},
        {"inspector-refused", full,
         [](ModelWorld& w, AppModel& m) {
             inspect(w, m);
             // The failure has to be in place before startControl, or the first attempt to create
             // the tap would not meet it. It is set on this entry's own world and ends with it.
             w.audio.failOperation(AudioOperation::createProcessTap, -50);
             m.startControl(playerRow(m), false);
             w.advance(0.5);
         }},
    };
    return states;
}

GALLERY_PAGES("window", [](Gallery& gallery) {
    bool ok = true;
    for (const WindowState& state : windowStates()) {
        ModelWorld world(standardScenario());
        AppModel& model = world.makeModel();
        ShellActions actions(model, [] {});
        MixerPanelNavigation navigation;
        // draw stands on the left of the && so that it runs even after an earlier failure. If the
        // third state fails, the fourth is still drawn and the result stays false.
        ok = gallery.draw(QStringLiteral("window-%1").arg(QLatin1String(state.name)),
                          QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Shell/MixerWindow.qml")),
                          {
                              {QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)},
                              {QStringLiteral("navigation"), QVariant::fromValue<QObject*>(&navigation)},
                              {QStringLiteral("shell"), QVariant::fromValue<QObject*>(&actions)},
                          },
                          [&](QQuickItem&) { state.prepare(world, model); }, state.size, state.open) &&
             ok;
    }
    return ok;
});

}  // namespace
}  // namespace gallery
}  // namespace tonlark
