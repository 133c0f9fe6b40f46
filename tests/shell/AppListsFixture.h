#pragma once

// The application lists on the control tests' machine (Player at -6 dBFS and Radio at -12 dBFS
// playing to the speakers, monitoring on): loads one of the shell's views into a window, finds
// its items by name and works them with mouse events, as a user would.

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "model/ControlWorld.h"
#include "platform/appearance/Appearance.h"
#include "platform/icons/IconTheme.h"
#include "shell/MixerAppRowView.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/Shell.h"
#include "shell/ShellActions.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PercentVolumeSlider.h"

namespace tonlark::testing {

class AppListsTest : public ::testing::Test {
public:
    // The rows show applications' icons from `icons` (none: the generic symbol).
    explicit AppListsTest(const IconTheme* icons = nullptr) {
        Kit::install(engine, appearance);
        Shell::install(engine, icons);
    }
    ~AppListsTest() override {
        view.reset();
        window.reset();
    }
    void SetUp() override {
        w.start();
        mixerShown = 0;
        model().showMixer = [this] { ++mixerShown; };
    }

    AppModel& model() { return *w.model; }
    MixerWorkspace& mixer() { return model().mixer(); }

    // Loads `source` (QML after "import Tonlark.Shell") with `model` set to the model.
    QQuickItem* load(const QString& source, double width = 396) {
        view.reset();
        window = std::make_unique<QQuickWindow>();
        QQmlComponent component(&engine);
        component.setData(("import QtQuick\nimport Tonlark.Shell\n" + source).toUtf8(), QUrl());
        if (!component.isReady()) {  // creating from a component in error does not return
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        view.reset(component.createWithInitialProperties({{"model", QVariant::fromValue<QObject*>(&model())}}));
        auto* root = qobject_cast<QQuickItem*>(view.get());
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        root->setParentItem(window->contentItem());
        root->setWidth(width);
        window->resize(int(width), 600);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        layOut();
        return root;
    }
    // The whole panel, as the status item shows it.
    QQuickItem* loadPanel() {
        actions = std::make_unique<ShellActions>(model(), [] {});
        view.reset();
        window = std::make_unique<QQuickWindow>();
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Shell/MixerPanelView.qml")));
        view.reset(component.createWithInitialProperties({
            {"model", QVariant::fromValue<QObject*>(&model())},
            {"navigation", QVariant::fromValue<QObject*>(&navigation)},
            {"shell", QVariant::fromValue<QObject*>(actions.get())},
        }));
        auto* root = qobject_cast<QQuickItem*>(view.get());
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        root->setParentItem(window->contentItem());
        window->resize(428, 900);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        layOut();
        return root;
    }

    // Lets queued work run and lays the window out, as drawing it would.
    void layOut() const {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        if (window) (void)window->grabWindow();
    }
    // Lets time pass on the machine (the loop's rounds and the audio), then lays out.
    void run(double seconds) {
        w.run(seconds);
        layOut();
    }

    // The first item of that name under `under` (the window's content when null), breadth first.
    QQuickItem* item(const QString& name, QQuickItem* under = nullptr) const {
        layOut();
        std::vector<QQuickItem*> queue{under ? under : window->contentItem()};
        for (std::size_t i = 0; i < queue.size(); ++i) {
            if (queue[i]->objectName() == name) return queue[i];
            for (QQuickItem* child : queue[i]->childItems()) queue.push_back(child);
        }
        return nullptr;
    }
    QQuickItem* item(const char* name, QQuickItem* under = nullptr) const {
        return item(QString::fromUtf8(name), under);
    }
    QQuickItem* row(const std::string& id) const { return item(QString::fromStdString("appRow-" + id)); }
    // The named item inside the row of that application.
    QQuickItem* inRow(const std::string& id, const char* name) const {
        QQuickItem* r = row(id);
        return r ? item(name, r) : nullptr;
    }
    static bool shown(QQuickItem* found) {
        if (!found || found->width() <= 0 || found->height() <= 0) return false;
        for (QQuickItem* i = found; i; i = i->parentItem()) {
            if (!i->isVisible() || i->opacity() == 0) return false;
        }
        return true;
    }
    static QString text(QQuickItem* found) {
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }
    AppRowState* stateOf(const std::string& id) const {
        QQuickItem* r = row(id);
        return r ? qvariant_cast<AppRowState*>(r->property("appState")) : nullptr;
    }

    void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_NE(target, nullptr);
        layOut();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), button, {}, centre.toPoint());
        layOut();
    }
    // Drags the fader's knob from where it is to `fraction` of its track, through the window.
    void dragFader(QQuickItem* item, double fraction) {
        auto* fader = qobject_cast<PercentVolumeSlider*>(item);
        ASSERT_NE(fader, nullptr);
        layOut();
        const auto track = fader->track();
        const double y = fader->height() / 2;
        const QPoint from = fader->mapToScene({track.positionOf(fader->controlValue()), y}).toPoint();
        const QPoint to = fader->mapToScene({track.positionOf(fraction), y}).toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(window.get(), from + (to - from) * step / 4);
        }
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to);
        layOut();
    }
    // Triggers the item of that name of a platform menu that is a child of `owner`.
    void choose(QObject* owner, const char* menuItem) {
        ASSERT_NE(owner, nullptr);
        const QString name = QString::fromUtf8(menuItem);
        QObject* found = owner->findChild<QObject*>(name);
        if (!found && owner->property("items").isValid()) {
            QQmlListReference list(owner, "items");
            for (qsizetype i = 0; i < list.count() && !found; ++i) {
                if (list.at(i)->objectName() == name) found = list.at(i);
            }
        }
        ASSERT_NE(found, nullptr) << menuItem;
        ASSERT_TRUE(found->property("visible").toBool()) << menuItem;
        ASSERT_TRUE(found->property("enabled").toBool()) << menuItem;
        QMetaObject::invokeMethod(found, "triggered");
        layOut();
    }
    // The actions menu of the application's row, opened with its button.
    QObject* openActions(const std::string& id) {
        click(inRow(id, "actionsButton"));
        QQuickItem* r = row(id);
        QObject* menu = r ? r->findChild<QObject*>(QStringLiteral("appActionsMenu")) : nullptr;
        EXPECT_NE(menu, nullptr);
        if (menu) QMetaObject::invokeMethod(menu, "close");
        return menu;
    }
    // The visible items of a menu, by their texts (separators as "-").
    static std::vector<std::string> menuTexts(QObject* menu) {
        std::vector<std::string> texts;
        if (!menu) return texts;
        QQmlListReference list(menu, "items");
        for (qsizetype i = 0; i < list.count(); ++i) {
            QObject* entry = list.at(i);
            if (!entry->property("visible").toBool()) continue;
            texts.push_back(entry->property("separator").toBool() ? "-"
                                                                  : entry->property("text").toString().toStdString());
        }
        return texts;
    }

    ControlWorld w;
    Appearance appearance;
    QQmlEngine engine;
    MixerPanelNavigation navigation;
    std::unique_ptr<ShellActions> actions;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QObject> view;
    int mixerShown = 0;
};

}  // namespace tonlark::testing

// Test failures show texts as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE
