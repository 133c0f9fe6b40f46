// The general settings, the automation page, the shortcut editor, the history and the
// diagnostics window in the states users meet them in.
#include <QQmlComponent>
#include <QQuickItem>
#include <string>

#include "Gallery.h"
#include "library/MixerWorkspace.h"
#include "model/AudioHistory.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/ShellActions.h"

namespace tonlark {
namespace gallery {
namespace {

// The trailing slash matters, since the pages append bare file names to these.
const QString settingsModule = QStringLiteral("qrc:/qt/qml/Tonlark/Settings/");
const QString shellModule = QStringLiteral("qrc:/qt/qml/Tonlark/Shell/");

// A library with scenes, groups and shortcuts, one of which another application holds.
void addShortcuts(ModelWorld& world, AppModel& model) {
    MixerWorkspace& mixer = model.mixer();
    mixer.addPresetScene(ScenePreset::gaming);
    mixer.addPresetScene(ScenePreset::focus);
    // The scene is a copy, so the chord takes effect only through updateScene. front() relies on
    // the library having scenes, which the two presets above are there to provide.
    AudioScene scene = mixer.library().scenes.front();
    scene.shortcut = ShortcutChord{18, ShortcutChord::control | ShortcutChord::option};
    mixer.updateScene(scene);
    // The chord held here, key 2 with control and shift, is the one given to the group below,
    // which makes it the refused one. It has to be held before updateGroup asks for it.
    world.hotKeys.holdElsewhere(2, ShortcutChord::control | ShortcutChord::shift);
    AppGroup group = mixer.library().groups.front();
    group.shortcut = ShortcutChord{2, ShortcutChord::control | ShortcutChord::shift};
    mixer.updateGroup(group);
    mixer.setListeningShortcut(ListeningAction::volumeUp, ShortcutChord{32, ShortcutChord::control | ShortcutChord::option});
    mixer.setQuickMuteShortcut(ShortcutChord{46, ShortcutChord::control | ShortcutChord::option});
}

// The window canvas behind a page that its host window would draw.
void addCanvas(Gallery& gallery, QQuickItem& root) {
    QQmlComponent canvas(&gallery.engine());
    // The z of -1 places the canvas beneath the page's own content although it is the page's
    // child.
    canvas.setData("import QtQuick\nimport Tonlark.Kit\nStudioCanvasBackground { z: -1; anchors.fill: parent }",
                   QUrl());
    // Two kinds of parent are involved. The initial property sets the visual parent, which the
    // anchors need; setParent then makes the root the owner, so the canvas is deleted with the
    // page. The component may go at the end of this function, as the object it made does not
    // depend on it.
    if (QObject* made = canvas.createWithInitialProperties({{QStringLiteral("parent"), QVariant::fromValue<QObject*>(&root)}}))
        made->setParent(&root);
}

// Shared by the two window pages, which take the same three inputs. The map holds bare pointers,
// so the caller keeps the model, navigation and actions alive until draw returns.
QVariantMap frameInputs(AppModel& model, MixerPanelNavigation& navigation, ShellActions& actions) {
    return {
        {QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)},
        {QStringLiteral("navigation"), QVariant::fromValue<QObject*>(&navigation)},
        {QStringLiteral("shell"), QVariant::fromValue<QObject*>(&actions)},
    };
}

GALLERY_PAGES("general", [](Gallery& gallery) {
    bool ok = true;
    {
        ModelWorld world(standardScenario());
        AppModel& model = world.makeModel();
        // The callback is empty, so if a page were to invoke it, nothing would happen here.
        ShellActions actions(model, [] {});
        MixerPanelNavigation navigation;
        // The size is given, so the page's implicit size is not used. No canvas is added, unlike
        // the pages below that are drawn without their host window.
        ok = gallery.draw(QStringLiteral("general-settings-window"), QUrl(shellModule + "SettingsWindow.qml"),
                          frameInputs(model, navigation, actions), {}, QSize(720, 640)) &&
             ok;
    }
    {
        // The whole page, tall enough to show the editor with scenes, groups and a refused chord.
        ModelWorld world(standardScenario());
        AppModel& model = world.makeModel();
        // Shortcuts are active before the chords are assigned, so each chord is assigned in the
        // state the page is meant to show.
        model.mixer().setShortcutsActive(true);
        addShortcuts(world, model);
        // The lambda captures by reference, which holds because draw calls it before returning and
        // does not keep it.
        ok = gallery.draw(QStringLiteral("general-shortcut-editor"), QUrl(settingsModule + "GeneralSettingsView.qml"),
                          {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}},
                          [&](QQuickItem& root) { addCanvas(gallery, root); }, QSize(720, 1560)) &&
             ok;
        // Its target app's picker open.
        ok = gallery.draw(QStringLiteral("general-shortcut-editor-target-open"),
                          QUrl(settingsModule + "GeneralSettingsView.qml"),
                          {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}},
                          [&](QQuickItem& root) { addCanvas(gallery, root); }, QSize(720, 1560),
                          [](QQuickWindow& window, QQuickItem&) {
                              // The path picks the button inside the first targetPicker, so a
                              // pickerButton elsewhere on the page is not clicked instead.
                              click(window, QStringLiteral("targetPicker/pickerButton"));
                          }) &&
             ok;
    }
    {
        ModelWorld world(standardScenario());
        AppModel& model = world.makeModel();
        startDiscovery(world, model);
        DuckingSettings ducking = model.mixer().ducking();
        ducking.enabled = true;
        ducking.sourceID = "com.example.calls";
        // Targets are kept by id, so the group is looked up by its name first. If no group is
        // called Music, the targets stay as they were.
        for (const AppGroup& group : model.mixer().library().groups) {
            if (group.name == "Music") ducking.targetGroups.insert(group.id);
        }
        model.mixer().setDucking(ducking);
        ok = gallery.draw(QStringLiteral("general-automation-ducking"), QUrl(settingsModule + "AutomationView.qml"),
                          {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}},
                          [&](QQuickItem& root) { addCanvas(gallery, root); }, QSize(720, 900)) &&
             ok;
    }
    // The history with entries, empty, filtered as the user types, and asking before it clears.
    struct HistoryState {
        const char* name;
        bool withEntries;
        // An empty function means there is nothing to open, and drawAll then skips the opening
        // step.
        Opening open;
    };
    const HistoryState historyStates[] = {
        {"general-history", true, {}},
        {"general-history-empty", false, {}},
        {"general-history-filtered", true,
         [](QQuickWindow& window, QQuickItem&) {
             // The click comes first because type sends its keys to whatever has the focus.
             click(window, QStringLiteral("filterField"));
             // Of the three entries recorded below, only the Firefox one contains this text.
             type(window, QStringLiteral("fox"));
         }},
        {"general-history-clear-dialog", true,
         [](QQuickWindow& window, QQuickItem&) { click(window, QStringLiteral("clearHistoryButton")); }},
    };
    for (const HistoryState& state : historyStates) {
        const bool withEntries = state.withEntries;
        // A new world for each state keeps one state's entries out of the next, so the empty page
        // really starts empty.
        ModelWorld world(standardScenario());
        AppModel& model = world.makeModel();
        AudioHistory& history = *model.history();
        // Enabled for the empty state too, so that page shows a history without entries rather
        // than one that is switched off.
        history.setEnabled(true);
        if (withEntries) {
            // The times are taken from the simulated clock, so the ages do not depend on when the
            // gallery runs: 40 seconds, 10 minutes, and 7300 seconds, which is 2 hours, 1 minute
            // and 40 seconds.
            const Date now = world.clock.now();
            history.record(Uuid::random(), "Player", "com.example.player · /usr/bin/player", now.addingSeconds(-40));
            history.record(Uuid::random(), "Calls", "com.example.calls · pid 502", now.addingSeconds(-600));
            history.record(Uuid::random(), "Firefox", "org.mozilla.firefox · Web Content", now.addingSeconds(-7300));
        }
        ok = gallery.draw(QString::fromLatin1(state.name), QUrl(settingsModule + "AudioHistoryView.qml"),
                          {{QStringLiteral("history"), QVariant::fromValue<QObject*>(&history)}},
                          [&](QQuickItem& root) { addCanvas(gallery, root); }, QSize(720, 560), state.open) &&
             ok;
    }
    {
        ModelWorld world(standardScenario());
        AppModel& model = world.makeModel();
        // Discovery runs before the snapshot is taken in the prepare step, so the report describes
        // a model that has already completed a round.
        startDiscovery(world, model);
        ShellActions actions(model, [] {});
        MixerPanelNavigation navigation;
        ok = gallery.draw(QStringLiteral("general-diagnostics-window"), QUrl(shellModule + "DiagnosticsWindow.qml"),
                          frameInputs(model, navigation, actions),
                          [&](QQuickItem& root) {
                              // The report is set once, before the first picture, so each
                              // appearance shows the same text.
                              root.setProperty("report", QString::fromStdString(model.supportSnapshot()));
                          },
                          QSize(580, 560)) &&
             ok;
    }
    return ok;
});

}  // namespace
}  // namespace gallery
}  // namespace tonlark
