#pragma once

// The output and listening screens on a simulated machine: speakers (the default, with a
// hardware volume), a display without one and headphones; Music and Radio play to the system's
// output. A view of the settings module is made with the model and shown in its own window;
// tests find its items by name and click them through that window, and pick menu entries by
// their titles.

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

#include "library/MixerWorkspace.h"
#include "model/ModelWorld.h"
#include "platform/appearance/Appearance.h"
#include "shell/Shell.h"
#include "ui/editors/Editors.h"
#include "ui/kit/Kit.h"
#include "ui/settings/Settings.h"
#include "ui/window/Window.h"

namespace tonlark::testing {

inline std::string outputsScreenScenario() {
    return R"({"devices": [{"uid": "speakers", "name": "Speakers", "isDefault": true},
                           {"uid": "display", "name": "Display", "volumes": []},
                           {"uid": "headphones", "name": "Headphones"}],
               "processes": [)" +
           appProcess(501, "com.example.music", "Music", -6) + ",\n" + appProcess(502, "com.example.radio", "Radio", -12) +
           "]}";
}

class OutputsScreenTest : public ::testing::Test {
public:
    static constexpr const char* music = "com.example.music";
    static constexpr const char* radio = "com.example.radio";

    explicit OutputsScreenTest(const std::string& scenario = outputsScreenScenario()) : world(scenario) {
        Kit::install(engine, appearance);
        Shell::install(engine);
        Window::install(engine);
        Editors::install(engine);
        Settings::install(engine);
    }
    ~OutputsScreenTest() override {
        closeView();
        world.model.reset();
    }
    void closeView() {
        if (root) root->setParentItem(nullptr);
        root = nullptr;
        view.reset();
        window.reset();
    }

    AppModel& model() { return *world.model; }
    MixerWorkspace& mixer() { return world.model->mixer(); }

    // Makes the model (over what the test stored), then the view `name` of the settings module
    // with the model and `properties`.
    QQuickItem* show(const char* name, QVariantMap properties = {}) {
        return show(QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Settings/%1.qml").arg(QLatin1String(name))),
                    std::move(properties));
    }
    QQuickItem* show(const QUrl& url, QVariantMap properties) {
        if (!world.model) world.makeModel();
        properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject*>(world.model.get()));
        QQmlComponent component(&engine, url);
        closeView();
        view.reset(component.createWithInitialProperties(properties));
        root = qobject_cast<QQuickItem*>(view.get());
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        window = std::make_unique<QQuickWindow>();
        root->setParentItem(window->contentItem());
        if (root->width() <= 0) root->setWidth(506);
        window->resize(int(root->width()), 700);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        return root;
    }
    static QVariantMap app(const char* id, const char* name) {
        return {{QStringLiteral("app"),
                 QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("name"), QString::fromLatin1(name)}}}};
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    void layOut() {
        settle();
        if (root && root->height() <= 0) root->setHeight(root->implicitHeight());
        (void)window->grabWindow();
    }

    // The visible item of that name under `from` (the view when null), or null.
    QQuickItem* item(const QString& name, QQuickItem* from = nullptr) {
        layOut();
        std::vector<QQuickItem*> queue{from ? from : root};
        while (!queue.empty()) {
            QQuickItem* next = queue.back();
            queue.pop_back();
            if (next->objectName() == name && next->isVisible()) return next;
            for (QQuickItem* child : next->childItems()) queue.push_back(child);
        }
        return nullptr;
    }
    QQuickItem* item(const char* name, QQuickItem* from = nullptr) { return item(QString::fromUtf8(name), from); }
    // The switch of a row of that name.
    QQuickItem* switchOf(const char* row) {
        QQuickItem* found = item(row);
        return found ? item("switch", found) : nullptr;
    }
    bool isOn(const char* row) {
        QQuickItem* toggle = switchOf(row);
        EXPECT_NE(toggle, nullptr) << row;
        return toggle && toggle->property("on").toBool();
    }

    // A left click in the middle of the item, through the view's window.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        layOut();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        settle();
    }
    void click(const char* name) {
        SCOPED_TRACE(name);
        click(item(name));
    }
    void flip(const char* row) {
        SCOPED_TRACE(row);
        click(switchOf(row));
    }

    // Opens the menu of the picker (a MenuPicker, or an item holding one) with a click and
    // answers its entries' titles; `choose` triggers the entry of that title.
    QList<QObject*> menuOf(QQuickItem* picker) {
        QList<QObject*> items;
        if (!picker) {
            ADD_FAILURE() << "no picker";
            return items;
        }
        QQuickItem* button = item("pickerButton", picker);
        click(button);
        QObject* menu = picker->findChild<QObject*>(QStringLiteral("pickerMenu"));
        if (!menu) {
            ADD_FAILURE() << "no menu";
            return items;
        }
        QQmlListReference list(menu, "items");
        for (qsizetype i = 0; i < list.count(); ++i) items.append(list.at(i));
        QMetaObject::invokeMethod(menu, "close");
        settle();
        return items;
    }
    std::vector<std::string> entries(QQuickItem* picker) {
        std::vector<std::string> titles;
        for (QObject* i : menuOf(picker)) titles.push_back(i->property("text").toString().toStdString());
        return titles;
    }
    std::string checkedEntry(QQuickItem* picker) {
        std::string checked;
        for (QObject* i : menuOf(picker)) {
            if (i->property("checked").toBool()) checked += i->property("text").toString().toStdString();
        }
        return checked;
    }
    void choose(QQuickItem* picker, const std::string& title) {
        for (QObject* i : menuOf(picker)) {
            if (i->property("text").toString().toStdString() == title) {
                QMetaObject::invokeMethod(i, "triggered");
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << title;
    }

    // ---- The machine ----
    void startDiscovery() {
        model().startMonitoring();
        world.scheduler.runDue();
        run(1.5);
    }
    void run(double seconds) {
        world.advance(seconds);
        settle();
    }
    AudioObjectID device(const char* uid) const { return world.device(uid); }
    std::shared_ptr<SourceRow> row(const std::string& id) { return world.model->rowForID(id); }
    // The loudest sample the device plays over the next 200 ms, once ramps have settled.
    float peak(const char* uid) {
        run(0.05);
        world.audio.takePlayed(device(uid));
        world.audio.advanceSeconds(0.2);
        return world.audio.takePlayed(device(uid)).peak[0];
    }
    // Takes the application under control as the user does.
    void control(const char* id) {
        auto r = row(id);
        ASSERT_NE(r, nullptr) << id;
        model().startControl(r, false);
        settle();
        ASSERT_TRUE(r->controlling()) << model().error().value_or("");
    }

    ModelWorld world;
    Appearance appearance;
    QQmlEngine engine;
    std::unique_ptr<QObject> view;
    QQuickItem* root = nullptr;
    std::unique_ptr<QQuickWindow> window;
};

}  // namespace tonlark::testing
