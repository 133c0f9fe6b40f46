#pragma once

// The panel as the status item opens it, on the shell's simulated machine: finds the panel's
// items by name (popups included) and clicks them through its window.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "shell/MixerPanel.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/ShellWorld.h"

namespace tonlark::testing {

class PanelTest : public ::testing::Test {
public:
    void SetUp() override {
        controller = &shell.start();
        open();
        panel = root()->findChild<MixerPanel*>(QStringLiteral("mixerPanel"));
        ASSERT_NE(panel, nullptr);
        panel->openPrivacy = [this] { ++privacyOpened; };
        panel->openAddress = [this](const QString& address) { opened.push_back(address); };
        model().showDiagnostics = [this] { ++diagnosticsShown; };  // installed after the panel was built
        model().showMixer = [this] { ++mixerShown; };
    }

    AppModel& model() { return shell.model(); }
    QQuickItem* root() const { return controller->panelWindow()->rootObject(); }

    void open() {
        if (!controller->panelShown()) {
            controller->showPanel(controller->panelNavigation().showingSettings());
            ShellWorld::settle();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panelWindow()));
    }

    // Lays the panel out and draws it, as showing it on screen would.
    void layOut() const {
        ShellWorld::settle();
        (void)controller->panelWindow()->grabWindow();
    }

    // The item of that name in the panel's window (popups included), whoever created it.
    QQuickItem* item(const char* name) const {
        layOut();
        const QString wanted = QString::fromLatin1(name);
        std::vector<QQuickItem*> queue{controller->panelWindow()->contentItem()};
        while (!queue.empty()) {
            QQuickItem* next = queue.back();
            queue.pop_back();
            if (next->objectName() == wanted) return next;
            for (QQuickItem* child : next->childItems()) queue.push_back(child);
        }
        return nullptr;
    }
    bool shown(const char* name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible() && found->width() > 0;
    }
    QString text(const char* name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }

    // A left click in the middle of the item, through the panel's window.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        open();
        layOut();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(controller->panelWindow(), Qt::LeftButton, {}, centre.toPoint());
        ShellWorld::settle();
    }
    void click(const char* name) {
        SCOPED_TRACE(name);
        click(item(name));
    }

    void startDiscovery() {
        model().startMonitoring();
        shell.world.scheduler.runDue();
        shell.world.advance(0.5);
        ShellWorld::settle();
    }

    // The recovery notice's button titles, from the leading edge.
    std::vector<std::string> recoveryButtons() const {
        std::vector<QQuickItem*> buttons;
        for (QQuickItem* child : item("noticeButtons")->childItems()) {
            if (child->objectName().startsWith(QLatin1String("recovery-")) && child->isVisible()) {
                buttons.push_back(child);
            }
        }
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        std::vector<std::string> titles;
        for (QQuickItem* b : buttons) titles.push_back(b->property("text").toString().toStdString());
        return titles;
    }

    ShellWorld shell;
    MenuBarController* controller = nullptr;
    MixerPanel* panel = nullptr;
    int privacyOpened = 0;
    int diagnosticsShown = 0;
    int mixerShown = 0;
    std::vector<QString> opened;
};

}  // namespace tonlark::testing
