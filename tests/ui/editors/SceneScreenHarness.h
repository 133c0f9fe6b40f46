#pragma once

// Screens of the editor and settings modules under test: a QML engine with every screen module
// installed (as the program does), one window showing QML text, and the item tree searched by
// object name across the window and its popups. Key presses and clicks go through the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVariantMap>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/appearance/Appearance.h"
#include "shell/Shell.h"
#include "ui/editors/Editors.h"
#include "ui/kit/Kit.h"
#include "ui/settings/Settings.h"
#include "ui/window/Window.h"
#include "support/PlatformMenus.h"

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace tonlark::testing {

class ScreenHarness final {
public:
    ScreenHarness() {
        Kit::install(engine, appearance);
        Shell::install(engine);
        Window::install(engine);
        Editors::install(engine);
        Settings::install(engine);
    }
    ~ScreenHarness() { unload(); }

    void unload() {
        if (object && root) root->setParentItem(nullptr);
        object.reset();
        root = nullptr;
    }

    // Shows `body` (imports of the screen modules added) with `properties` in a window of `size`.
    QQuickItem* load(const QString& body, const QVariantMap& properties, QSize size) {
        const QString text = QStringLiteral(
                                 "import QtQuick\nimport Tonlark.Kit\nimport Tonlark.Shell\nimport Tonlark.Editors\n"
                                 "import Tonlark.Settings\n") +
                             body;
        QQmlComponent component(&engine);
        component.setData(text.toUtf8(), QUrl(QStringLiteral("qrc:/test/Screen.qml")));
        if (component.isError()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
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
        window.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
        return root;
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    void layOut() {
        settle();
        (void)window.grabWindow();
    }

    // Every item of that name in the window, its popups and its own child windows.
    std::vector<QQuickItem*> all(const QString& name) {
        layOut();
        std::vector<QQuickItem*> found;
        std::vector<QQuickItem*> queue{window.contentItem()};
        for (QQuickWindow* child : object ? object->findChildren<QQuickWindow*>() : QList<QQuickWindow*>()) {
            queue.push_back(child->contentItem());
        }
        while (!queue.empty()) {
            QQuickItem* next = queue.back();
            queue.pop_back();
            if (next->objectName() == name) found.push_back(next);
            for (QQuickItem* child : next->childItems()) queue.push_back(child);
        }
        return found;
    }
    QQuickItem* item(const QString& name) {
        const auto found = all(name);
        return found.empty() ? nullptr : found.front();
    }
    QQuickItem* item(const char* name) { return item(QString::fromUtf8(name)); }
    // The first item of that name under `scope`.
    static QQuickItem* within(QQuickItem* scope, const char* name) {
        if (!scope) return nullptr;
        for (QQuickItem* child : scope->childItems()) {
            if (child->objectName() == QLatin1String(name)) return child;
            if (QQuickItem* deeper = within(child, name)) return deeper;
        }
        return nullptr;
    }
    bool shown(const char* name) {
        QQuickItem* found = item(name);
        return found && found->isVisible() && found->width() > 0;
    }
    static bool visible(QQuickItem* item) { return item && item->isVisible() && item->width() > 0; }
    QString text(const char* name) {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }

    // A left click in the middle of the item, through its window.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        layOut();
        QQuickWindow* w = target->window();
        ASSERT_NE(w, nullptr);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(w, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }
    void click(const char* name) {
        SCOPED_TRACE(name);
        click(item(name));
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, QQuickWindow* target = nullptr) {
        QTest::keyClick(target ? target : &window, key, modifiers);
        settle();
    }
    // Types into the text field of that name as a user does: a click into it, Ctrl+A, then the
    // keys, replacing its text.
    void type(const char* name, const QString& text) {
        QQuickItem* field = item(name);
        ASSERT_NE(field, nullptr) << name;
        click(field);
        ASSERT_TRUE(field->hasActiveFocus()) << name << " takes no focus from a click";
        QQuickWindow* w = field->window();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty()) QTest::keyClick(w, Qt::Key_Backspace);
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), {});
        settle();
        EXPECT_EQ(field->property("text").toString(), text) << name;
    }

    // The items of the platform menu of that name (made when its picker or button was used).
    QList<QObject*> menuItems(const char* menuName) {
        QObject* menu = nullptr;
        for (QObject* candidate : object->findChildren<QObject*>(QString::fromUtf8(menuName))) menu = candidate;
        if (!menu) ADD_FAILURE() << "no menu " << menuName;
        return menu ? test::platformMenuItems(menu) : QList<QObject*>();
    }
    static std::vector<std::string> titles(const QList<QObject*>& items) { return test::menuTitles(items); }
    static QObject* titled(const QList<QObject*>& items, const char* title) {
        return test::menuItemTitled(items, title);
    }
    void choose(QObject* menuItem) {
        ASSERT_NE(menuItem, nullptr);
        test::triggerMenuItem(menuItem);
        settle();
    }

    Appearance appearance;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> object;
    QQuickItem* root = nullptr;
};

}  // namespace tonlark::testing
