#pragma once

// The mixer window as the menu-bar controller shows it, on a simulated machine with two
// applications playing tones on the speakers: finds items by name (popups included), clicks and
// types through the window, and measures what the speakers play.

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "library/MixerWorkspace.h"
#include "model/ModelWorld.h"
#include "platform/appearance/Appearance.h"
#include "shell/MenuBarController.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/Shell.h"
#include "shell/ShellActions.h"
#include "ui/kit/Kit.h"
#include "ui/window/Window.h"

namespace tonlark::testing {

inline constexpr const char* playerID = "com.example.player";
inline constexpr const char* callsID = "com.example.calls";

class WindowTest : public ::testing::Test {
public:
    WindowTest()
        : world(modelScenario({appProcess(501, playerID, "Player", -12), appProcess(502, callsID, "Calls", -12)})) {
        Kit::install(engine, appearance);
        Shell::install(engine);
        Window::install(engine);
    }
    ~WindowTest() override {
        view.reset();
        actions.reset();
    }

    void SetUp() override {
        AppModel& m = world.makeModel();
        actions = std::make_unique<ShellActions>(m, [] {});
        open();
    }

    AppModel& model() { return *world.model; }
    MixerWorkspace& workspace() { return model().mixer(); }

    // Makes the window afresh (as the first show does), at the window's usual size.
    void open(QSize size = MenuBarController::mixerSize) {
        view = std::make_unique<QQuickView>(&engine, nullptr);
        view->setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model())},
                                    {QStringLiteral("navigation"), QVariant::fromValue<QObject*>(&navigation)},
                                    {QStringLiteral("shell"), QVariant::fromValue<QObject*>(actions.get())}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Tonlark/Shell/MixerWindow.qml")));
        ASSERT_EQ(view->status(), QQuickView::Ready);
        view->resize(size);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
    }

    void settle() const {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        (void)view->grabWindow();
    }

    // The first visible item of that name (popups included), or any when none is visible.
    QQuickItem* item(const QString& name) const {
        settle();
        QQuickItem* any = nullptr;
        std::vector<QQuickItem*> queue{view->contentItem()};
        while (!queue.empty()) {
            QQuickItem* next = queue.front();
            queue.erase(queue.begin());
            if (next->objectName() == name) {
                if (next->isVisible()) return next;
                if (!any) any = next;
            }
            for (QQuickItem* child : next->childItems()) queue.push_back(child);
        }
        return any;
    }
    QQuickItem* item(const char* name) const { return item(QString::fromUtf8(name)); }
    // An item of that name inside `scope`.
    static QQuickItem* within(QQuickItem* scope, const char* name) {
        if (!scope) return nullptr;
        for (auto* child : scope->findChildren<QQuickItem*>(QString::fromUtf8(name))) {
            if (child->isVisible()) return child;
        }
        return scope->findChild<QQuickItem*>(QString::fromUtf8(name));
    }
    // The first object of that name that is not an item (a state object, a popup), declared
    // inside any item of the window.
    QObject* object(const char* name) const {
        settle();
        const QString wanted = QString::fromUtf8(name);
        std::vector<QQuickItem*> queue{view->contentItem()};
        QObject* any = nullptr;
        while (!queue.empty()) {
            QQuickItem* next = queue.front();
            queue.erase(queue.begin());
            for (QObject* o : next->findChildren<QObject*>(wanted, Qt::FindDirectChildrenOnly)) {
                if (qobject_cast<QQuickItem*>(o)) continue;
                if (o->property("opened").toBool()) return o;
                if (!any) any = o;
            }
            for (QQuickItem* child : next->childItems()) queue.push_back(child);
        }
        return any;
    }
    // A visible item of that name, or an open popup (a prompt, a sheet, a menu) of that name.
    bool shown(const char* name) const {
        QQuickItem* found = item(name);
        if (found && found->isVisible() && found->width() > 0) return true;
        QObject* popup = object(name);
        return popup && popup->property("opened").toBool();
    }
    QString text(QQuickItem* found) const { return found ? found->property("text").toString() : QStringLiteral("<missing>"); }
    QString text(const char* name) const { return text(item(name)); }

    void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_NE(target, nullptr);
        settle();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.get(), button, {}, centre.toPoint());
        settle();
    }
    void click(const char* name) {
        SCOPED_TRACE(name);
        click(item(name));
    }
    // Presses a key `times` times with `target` focused, reached by Tab as a user does; the
    // focused control must be visible.
    void keys(QQuickItem* target, Qt::Key key, int times = 1) {
        ASSERT_NE(target, nullptr);
        view->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        for (int tabs = 0; !target->hasActiveFocus() && tabs < 400; ++tabs) QTest::keyClick(view.get(), Qt::Key_Tab);
        settle();
        ASSERT_TRUE(target->hasActiveFocus()) << "Tab does not reach " << target->objectName().toStdString();
        ASSERT_TRUE(target->isVisible());
        for (int i = 0; i < times; ++i) QTest::keyClick(view.get(), key);
        settle();
    }
    void type(const QString& text) {
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, view.get(), Qt::Key_unknown, QString(c), {});
        settle();
    }

    void startDiscovery() {
        model().startMonitoring();
        world.scheduler.runDue();
        world.advance(1.5);
        settle();
    }
    AppModel::RowPointer row(const char* id) { return model().rowForID(id); }
    void control(const char* id) {
        model().startControl(row(id), false);
        world.advance(0.3);
        settle();
    }

    // What the speakers play over `seconds`, in dB of the RMS of the left channel (and right).
    std::pair<double, double> heardDB(double seconds = 0.4) {
        const AudioObjectID speakers = world.device("speakers");
        world.advance(0.1);  // ramps settle
        (void)world.audio.takePlayed(speakers);
        world.advance(seconds);
        const auto played = world.audio.takePlayed(speakers);
        auto dB = [](float rms) { return rms > 0 ? 20 * std::log10(static_cast<double>(rms)) : -200.0; };
        return {dB(played.rms[0]), dB(played.rms[1])};
    }
    double heardLeftDB(double seconds = 0.4) { return heardDB(seconds).first; }
    // Only Player sounds, as a tone of `frequency`.
    void playOnly(double frequency) {
        SoundSpec tone;
        tone.frequency = frequency;
        tone.levelDB = -12;
        world.audio.setProcessSound(world.process(501), tone);
        world.audio.setProcessSound(world.process(502), silence());
    }

    ModelWorld world;
    Appearance appearance;
    QQmlEngine engine;
    MixerPanelNavigation navigation;
    std::unique_ptr<ShellActions> actions;
    std::unique_ptr<QQuickView> view;
};

}  // namespace tonlark::testing
