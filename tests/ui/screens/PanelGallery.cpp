// The panel in the states users meet it in.
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Gallery.h"
#include "library/MixerWorkspace.h"
#include "library/PanelShortcut.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/ShellActions.h"
#include "support/GalleryLooks.h"

namespace tonlark {
namespace gallery {
namespace {

using Nav = MixerPanelNavigation;

// One state of the panel: what is done to a fresh model (and the panel's page) before drawing,
// and the item whose platform menu is drawn open over it, if any.
struct PanelState {
    const char* name;
    std::function<void(ModelWorld&, AppModel&, Nav&, QQuickItem& root)> prepare;
    const char* menuOwner = nullptr;
};

QQuickItem* findItem(QQuickItem* scope, const QString& name) {
    std::vector<QQuickItem*> queue{scope};
    while (!queue.empty()) {
        QQuickItem* next = queue.back();
        queue.pop_back();
        if (next->objectName() == name) return next;
        for (QQuickItem* child : next->childItems()) queue.push_back(child);
    }
    return nullptr;
}

// Two scenes saved from the running mix; Evening applied over Night, then two levels moved.
void driftedScene(ModelWorld& w, AppModel& m) {
    startDiscovery(w, m);
    MixerWorkspace& ws = m.mixer();
    ws.setVolume("com.example.player", 0.45);
    ws.saveScene("Night");
    ws.setVolume("com.example.player", 0.8);
    ws.saveScene("Evening");
    for (const char* name : {"Night", "Evening"}) {
        for (const AudioScene& scene : ws.library().scenes) {
            if (scene.name == name) ws.applyUserScene(scene.id);
        }
    }
    ws.setVolume("com.example.player", 0.6);
    ws.setVolume("com.example.calls", 0.3);
}

void callMix(ModelWorld& w, AppModel& m) {
    driftedScene(w, m);
    MixerWorkspace& ws = m.mixer();
    ws.configureCallsScene("com.example.calls", "com.example.player");
    for (const AudioScene& scene : ws.library().scenes) {
        if (scene.preset == ScenePreset::calls) ws.startCallMix(scene.id);
    }
}

// Draws the panel with the platform menu of `state.menuOwner` open, in every appearance: the
// window's picture with the menu's own window laid over it where it opened.
bool drawWithMenu(Gallery& gallery, const QString& screen, const QVariantMap& properties, const PanelState& state,
                  ModelWorld& world, AppModel& model, Nav& navigation) {
    QQmlComponent component(&gallery.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Shell/PanelFrame.qml")));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    auto* root = qobject_cast<QQuickItem*>(object.get());
    if (!root) {
        std::fprintf(stderr, "screens: %s: %s\n", qPrintable(screen), qPrintable(component.errorString()));
        return false;
    }
    QQuickWindow window;
    window.setColor(Qt::transparent);
    root->setParentItem(window.contentItem());
    window.resize(std::max(1, int(root->implicitWidth())), std::max(1, int(root->implicitHeight())));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    state.prepare(world, model, navigation, *root);
    bool ok = true;
    for (const auto& look : test::galleryLooks) {
        gallery.appearance().setFlags(look.flags);
        QTest::qWait(20);
        root->setSize(QSizeF(root->implicitWidth(), root->implicitHeight()));
        window.resize(std::max(1, int(root->implicitWidth())), std::max(1, int(root->implicitHeight())));
        QTest::qWait(20);
        QQuickItem* owner = findItem(window.contentItem(), QString::fromLatin1(state.menuOwner));
        if (!owner || !QMetaObject::invokeMethod(owner, "openMenu")) {
            std::fprintf(stderr, "screens: %s: no menu to open\n", qPrintable(screen));
            return false;
        }
        QTest::qWait(50);
        QMenu* menu = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<QMenu*>(widget); m && m->isVisible()) menu = m;
        }
        if (!menu) {
            std::fprintf(stderr, "screens: %s: the menu did not open\n", qPrintable(screen));
            return false;
        }
        const QImage panel = window.grabWindow();
        const QImage opened = menu->grab().toImage();
        const QPoint at = menu->pos() - window.position();
        const QRect bounds = QRect(QPoint(0, 0), panel.size()).united(QRect(at, opened.size()));
        QImage picture(bounds.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            painter.drawImage(-bounds.topLeft(), panel);
            painter.drawImage(at - bounds.topLeft(), opened);
        }
        menu->close();
        QTest::qWait(20);
        const QString path = QDir(gallery.out()).filePath(QStringLiteral("%1-%2.png").arg(screen, QLatin1String(look.name)));
        if (!picture.save(path)) {
            std::fprintf(stderr, "screens: cannot write %s\n", qPrintable(path));
            ok = false;
        } else {
            std::printf("screens: wrote %s\n", qPrintable(path));
        }
    }
    root->setParentItem(nullptr);
    return ok;
}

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
        {"settings-shortcut-failure",
         [](ModelWorld&, AppModel& m, Nav& n, QQuickItem&) {
             PanelShortcut& shortcut = *m.panelShortcut();
             shortcut.setAction([] {});
             shortcut.setChord(ShortcutChord{shortcut.chord().keyCode, 0});  // no Control, Alt or Super
             n.setShowingSettings(true);
         }},
        {"scene-drifted", [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) { driftedScene(w, m); }},
        {"scene-changes",
         [](ModelWorld& w, AppModel& m, Nav&, QQuickItem& root) {
             driftedScene(w, m);
             if (auto* actions = findItem(&root, QStringLiteral("sceneInlineActions"))) {
                 actions->setProperty("showingChanges", true);
             }
         }},
        {"scene-save-prompt",
         [](ModelWorld& w, AppModel& m, Nav&, QQuickItem& root) {
             driftedScene(w, m);
             if (auto* picker = findItem(&root, QStringLiteral("scenePicker"))) picker->setProperty("saving", true);
         }},
        {"call-mix", [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) { callMix(w, m); }},
        {"scene-menu-open", [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) { driftedScene(w, m); }, "scenePicker"},
        {"call-mix-menu-open", [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) { callMix(w, m); }, "scenePicker"},
        {"output-selector-open", [](ModelWorld& w, AppModel& m, Nav&, QQuickItem&) { startDiscovery(w, m); },
         "outputSelector"},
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
        const QString screen = QStringLiteral("panel-%1").arg(QLatin1String(state.name));
        const QVariantMap properties{
            {QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)},
            {QStringLiteral("navigation"), QVariant::fromValue<QObject*>(&navigation)},
            {QStringLiteral("shell"), QVariant::fromValue<QObject*>(&actions)},
        };
        if (state.menuOwner) {
            ok = drawWithMenu(gallery, screen, properties, state, world, model, navigation) && ok;
            continue;
        }
        ok = gallery.draw(screen, QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Shell/PanelFrame.qml")), properties,
                          [&](QQuickItem& root) { state.prepare(world, model, navigation, root); }) &&
             ok;
    }
    return ok;
});

}  // namespace
}  // namespace gallery
}  // namespace tonlark
