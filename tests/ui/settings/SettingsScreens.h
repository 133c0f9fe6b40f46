#pragma once

// The settings screens on the simulated machine of the model tests: a QML engine with every
// screen module installed, one window that shows the screen under test, and helpers that find
// its items by name (popups included) and click them through the window.

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "model/ModelWorld.h"
#include "platform/appearance/Appearance.h"
#include "shell/Shell.h"
#include "ui/editors/Editors.h"
#include "ui/kit/Kit.h"
#include "ui/settings/Settings.h"
#include "ui/window/Window.h"

namespace tonlark::testing {

inline std::string settingsScenario() {
    return modelScenario({appProcess(501, "com.example.player", "Player", -6)});
}

// Installs every screen module into `engine`, lowest first, as the program does.
inline void installScreens(QQmlEngine& engine, Appearance& appearance) {
    Kit::install(engine, appearance);
    Shell::install(engine);
    Window::install(engine);
    Editors::install(engine);
    Settings::install(engine);
}

// The item of that name in `window` (popups included), or null.
inline QQuickItem* findIn(QQuickWindow& window, const QString& name) {
    std::vector<QQuickItem*> queue{window.contentItem()};
    while (!queue.empty()) {
        QQuickItem* next = queue.back();
        queue.pop_back();
        if (next->objectName() == name) return next;
        for (QQuickItem* child : next->childItems()) queue.push_back(child);
    }
    return nullptr;
}

// A left click in the middle of the item, through its window.
inline void clickIn(QQuickWindow& window, QQuickItem* target) {
    ASSERT_NE(target, nullptr);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The screen modules above the shell, for an engine that has the kit and the shell already.
inline void installUpperScreens(QQmlEngine& engine) {
    Window::install(engine);
    Editors::install(engine);
    Settings::install(engine);
}

class SettingsScreen {
public:
    SettingsScreen() : ownWorld(std::make_unique<ModelWorld>(settingsScenario())), world(*ownWorld) {
        installScreens(engine, appearance);
    }
    // The screens of a machine someone else made (for example the shell's, with its panel).
    explicit SettingsScreen(ModelWorld& machine) : world(machine) { installScreens(engine, appearance); }
    virtual ~SettingsScreen() {
        if (root) root->setParentItem(nullptr);
        object.reset();
    }

    // Shows the Tonlark.Settings file `file` made with `properties`.
    QQuickItem* show(const char* file, const QVariantMap& properties, QSize size = QSize(720, 1500)) {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Settings/") + QLatin1String(file)));
        object.reset(component.createWithInitialProperties(properties));
        root = qobject_cast<QQuickItem*>(object.get());
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        window.resize(size);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(size));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
        return root;
    }

    // Lets bindings, layouts and queued work run, and draws the window once.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        (void)window.grabWindow();
    }

    // The item of that name in the window (popups included), or null.
    QQuickItem* item(const QString& name) {
        settle();
        return findIn(window, name);
    }
    QQuickItem* item(const char* name) { return item(QString::fromLatin1(name)); }
    // The first item of that name under `parent`.
    static QQuickItem* child(QQuickItem* parent, const char* name) {
        if (!parent) return nullptr;
        const QString wanted = QString::fromLatin1(name);
        const QList<QQuickItem*> children = parent->childItems();
        std::vector<QQuickItem*> queue(children.begin(), children.end());
        while (!queue.empty()) {
            QQuickItem* next = queue.front();
            queue.erase(queue.begin());
            if (next->objectName() == wanted) return next;
            for (QQuickItem* c : next->childItems()) queue.push_back(c);
        }
        return nullptr;
    }
    // The item of that name that is shown now (of several, as the entries of menus), or null.
    QQuickItem* shownItem(const char* name) {
        settle();
        const QString wanted = QString::fromLatin1(name);
        std::vector<QQuickItem*> queue{window.contentItem()};
        while (!queue.empty()) {
            QQuickItem* next = queue.back();
            queue.pop_back();
            if (next->objectName() == wanted && shown(next)) return next;
            for (QQuickItem* c : next->childItems()) queue.push_back(c);
        }
        return nullptr;
    }
    bool shown(QQuickItem* found) {
        settle();
        if (!found || found->width() <= 0) return false;
        for (QQuickItem* i = found; i; i = i->parentItem())
            if (!i->isVisible()) return false;
        return true;
    }
    bool shown(const char* name) { return shown(item(name)); }
    QString text(const char* name) {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }

    // A left click in the middle of the item, through the window.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(shown(target)) << target->objectName().toStdString() << " is not shown";
        clickIn(window, target);
        settle();
    }
    void click(const char* name) {
        SCOPED_TRACE(name);
        click(item(name));
    }

    std::unique_ptr<ModelWorld> ownWorld;
    ModelWorld& world;
    Appearance appearance;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> object;
    QQuickItem* root = nullptr;
};

}  // namespace tonlark::testing
