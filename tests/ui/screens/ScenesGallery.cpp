// The scenes page, its Calls setup and the shortcut row, in the states users meet them in.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantMap>
#include <functional>
#include <string>
#include <vector>

#include "Gallery.h"
#include "library/MixerWorkspace.h"

namespace tonlark {
namespace gallery {
namespace {

constexpr const char* player = "com.example.player";
constexpr const char* calls = "com.example.calls";

// Gives QML a plain map in place of a ShortcutChord. For example chord(2, 0x1800) becomes keyCode
// 2 and modifiers 6144.
QVariantMap chord(int keyCode, int modifiers) {
    return {{QStringLiteral("keyCode"), keyCode}, {QStringLiteral("modifiers"), modifiers}};
}

// A library with every preset, the Calls scene set up and a scene of the user's own with a
// shortcut, applied.
void fillLibrary(ModelWorld& world, AppModel& model) {
    startDiscovery(world, model);
    MixerWorkspace& mixer = model.mixer();
    // Configured before any other scene is added. The "presets" state takes the first scene of the
    // library as the Calls scene, so moving this below the presets would start the wrong one.
    mixer.configureCallsScene(calls, player);
    for (ScenePreset p : {ScenePreset::gaming, ScenePreset::streaming, ScenePreset::recording, ScenePreset::focus,
                          ScenePreset::balanced}) {
        mixer.addPresetScene(p);
    }
    mixer.setSetting(player, false, 0.45, 0);
    mixer.setEqualizer(player, 2, 0, -1.5);
    // Comes after the level and the equalizer are set, so that they are part of the mix being
    // saved.
    mixer.saveScene("Late-night podcast editing with the long name");
    // Counts on the scene just saved being the last in the library. The shortcut is put on a copy,
    // which updateScene() then hands back.
    AudioScene own = mixer.library().scenes.back();
    own.shortcut = ShortcutChord{35, 0x1A00};
    mixer.updateScene(own);
}

// The canvas behind a view that has none of its own (the row lives on a settings page).
void putOnCanvas(QQuickItem& root) {
    // The engine that created the root is used again, so the Kit import resolves as it does for
    // the page. The root must therefore come from QML.
    QQmlComponent component(qmlEngine(&root));
    // The text names no parent, so anchors.fill has nothing to fill while the item is created; the
    // binding is evaluated again once the parent item is set below. With z at -1 the canvas is
    // painted under its sibling, the root.
    component.setData("import QtQuick\nimport Tonlark.Kit\nStudioCanvasBackground { anchors.fill: parent; z: -1 }",
                      QUrl(QStringLiteral("qrc:/gallery/Canvas.qml")));
    auto* canvas = qobject_cast<QQuickItem*>(component.create());
    // A component with errors creates nothing, and the row is then drawn without a canvas.
    if (!canvas) return;
    // The two calls do different things: the first makes the parent own the canvas and delete it,
    // the second puts it into the scene. Without the second it would never be painted.
    canvas->setParent(root.parentItem());
    canvas->setParentItem(root.parentItem());
}

struct ScenesState {
    const char* name;
    // Gets no root item: it is called before the page is created, so the page finds the model
    // already prepared.
    std::function<void(ModelWorld&, AppModel&)> prepare;
    // What the user opens over the page.
    Opening open = {};
};

// Keeps the pointer and not a copy of the text, so the name must be a string that lives as long as
// the closure.
Opening clicking(const char* name) {
    return [=](QQuickWindow& window, QQuickItem&) { click(window, QString::fromLatin1(name)); };
}

const std::vector<ScenesState>& scenesStates() {
    static const std::vector<ScenesState> states = {
        {"empty", [](ModelWorld&, AppModel&) {}},
        // Current (the scene just saved) and a running Calls mix.
        {"presets",
         [](ModelWorld& w, AppModel& m) {
             fillLibrary(w, m);
             m.mixer().startCallMix(m.mixer().library().scenes.front().id);
         }},
        {"modified",
         [](ModelWorld& w, AppModel& m) {
             fillLibrary(w, m);
             // Differs from the call in fillLibrary in the second argument alone, false there and
             // true here. That one change is what sets the mix apart from the saved scene.
             m.mixer().setSetting(player, true, 0.45, 0);
         }},
        {"save-dialog", fillLibrary, clicking("saveCurrentMixButton")},
        {"preset-menu-open", fillLibrary, clicking("addPresetButton")},
        {"scene-menu-open", fillLibrary, clicking("sceneActionsButton")},
        {"rename-dialog", fillLibrary,
         [](QQuickWindow& window, QQuickItem&) {
             // The click has to come first, as the entry is chosen from the menu it opens. The
             // text must match the entry to the letter, with the single ellipsis character.
             click(window, QStringLiteral("sceneActionsButton"));
             choose(QStringLiteral("Rename…"));
         }},
        {"delete-dialog", fillLibrary,
         [](QQuickWindow& window, QQuickItem&) {
             click(window, QStringLiteral("sceneActionsButton"));
             choose(QStringLiteral("Delete scene…"));
         }},
    };
    return states;
}

GALLERY_PAGES("scenes", [](Gallery& gallery) {
    bool ok = true;
    for (const ScenesState& state : scenesStates()) {
        ModelWorld world(standardScenario());
        AppModel& model = world.makeModel();
        state.prepare(world, model);
        ok = gallery.draw(QStringLiteral("scenes-%1").arg(QLatin1String(state.name)),
                          QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Editors/SceneEditor.qml")),
                          {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}}, {}, QSize(900, 1040),
                          state.open) &&
             ok;
        // Shut down once the picture is taken and while the world that made the model is still
        // alive.
        model.shutdown();
    }

    // The Calls setup: nothing chosen on a fresh machine, and both apps chosen with a Calls scene
    // to replace.
    {
        ModelWorld world(standardScenario());
        AppModel& model = world.makeModel();
        // Discovery is not run here, unlike in the block below.
        ok = gallery.draw(QStringLiteral("scenes-calls-setup-empty"),
                          QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Editors/CallsPresetSetup.qml")),
                          {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}}) &&
             ok;
        model.shutdown();
    }
    {
        ModelWorld world(standardScenario());
        AppModel& model = world.makeModel();
        startDiscovery(world, model);
        model.mixer().configureCallsScene(player, calls);
        // One prepared model serves three pictures. The empty name opens nothing and gives
        // "scenes-calls-setup-chosen"; "voicePicker" is clicked open and gives
        // "scenes-calls-setup-voicePicker-open".
        for (const char* picker : {"", "voicePicker", "musicPicker"}) {
            const QString screen = *picker ? QStringLiteral("scenes-calls-setup-%1-open").arg(QLatin1String(picker))
                                           : QStringLiteral("scenes-calls-setup-chosen");
            ok = gallery.draw(screen, QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Editors/CallsPresetSetup.qml")),
                              {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)},
                               {QStringLiteral("voiceID"), QString::fromLatin1(calls)},
                               {QStringLiteral("musicID"), QString::fromLatin1(player)}},
                              {}, {}, *picker ? clicking(picker) : Opening{}) &&
                 ok;
        }
        model.shutdown();
    }

    // The shortcut row: off, with a failure, and listening with its popover open.
    const QUrl row(QStringLiteral("qrc:/qt/qml/Tonlark/Settings/ShortcutControl.qml"));
    const QString name = QStringLiteral("Mute/unmute app");
    // A null chord stands for a row that is off. The row takes plain values and no model, so no
    // world is needed for these three pictures.
    ok = gallery.draw(QStringLiteral("shortcut-row-off"), row,
                      {{QStringLiteral("name"), name}, {QStringLiteral("chord"), QVariant::fromValue(nullptr)}}, putOnCanvas,
                      QSize(360, 40)) &&
         ok;
    ok = gallery.draw(QStringLiteral("shortcut-row-failure"), row,
                      {{QStringLiteral("name"), name},
                       {QStringLiteral("chord"), chord(2, 0x1800)},
                       {QStringLiteral("failure"),
                        QStringLiteral("This shortcut is unavailable. Another action or app may use it. Choose "
                                       "another combination or retry.")}},
                      putOnCanvas, QSize(360, 80)) &&
         ok;
    ok = gallery.draw(QStringLiteral("shortcut-row-listening"), row,
                      {{QStringLiteral("name"), name}, {QStringLiteral("chord"), chord(40, 0x1200)}},
                      [](QQuickItem& root) {
                          putOnCanvas(root);
                          // Set through the callback, when the row already exists and has its
                          // canvas. The picture is 330 high instead of 40 to leave room for the
                          // popover.
                          root.setProperty("editing", true);
                      },
                      QSize(360, 330)) &&
         ok;
    return ok;
});

}  // namespace
}  // namespace gallery
}  // namespace tonlark
