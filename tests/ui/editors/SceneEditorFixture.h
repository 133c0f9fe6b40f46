#pragma once

// The scenes page on the model's simulated machine (Player and Radio playing to the speakers),
// with discovery run so both are saved applications, in a window the size of the mixer window.

#include <gtest/gtest.h>

#include <QLocale>
#include <string>
#include <vector>

#include "library/MixerWorkspace.h"
#include "model/ControlWorld.h"
#include "ui/editors/SceneScreenHarness.h"

namespace tonlark::testing {

class SceneEditorTest : public ::testing::Test {
public:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        w.start();
        ASSERT_EQ(mixer().library().apps.size(), 2u);
        load();
    }

    void load() {
        screen.unload();
        ASSERT_NE(screen.load(QStringLiteral("SceneEditor {}"),
                              {{QStringLiteral("model"), QVariant::fromValue<QObject*>(w.model.get())}},
                              QSize(900, 700)),
                  nullptr);
    }

    AppModel& model() { return *w.model; }
    MixerWorkspace& mixer() { return w.model->mixer(); }
    const std::vector<AudioScene>& scenes() { return mixer().library().scenes; }

    // The cards in the order the page shows them.
    std::vector<QQuickItem*> cards() {
        std::vector<QQuickItem*> list = screen.all(QStringLiteral("sceneCard"));
        std::sort(list.begin(), list.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        return list;
    }
    QQuickItem* card(const std::string& name) {
        for (QQuickItem* c : cards()) {
            if (ScreenHarness::within(c, "sceneName")->property("text").toString().toStdString() == name) return c;
        }
        ADD_FAILURE() << "no card " << name;
        return nullptr;
    }
    std::vector<std::string> cardNames() {
        std::vector<std::string> names;
        for (QQuickItem* c : cards()) {
            names.push_back(ScreenHarness::within(c, "sceneName")->property("text").toString().toStdString());
        }
        return names;
    }
    // The card's badge text, "" without one.
    QString badge(const std::string& name) {
        QQuickItem* b = ScreenHarness::within(card(name), "stateBadge");
        return b && b->isVisible() ? b->property("text").toString() : QString();
    }
    void clickIn(const std::string& cardName, const char* item) {
        SCOPED_TRACE(item);
        screen.click(ScreenHarness::within(card(cardName), item));
    }
    // Opens the card's actions menu and chooses the entry of that object name.
    void cardAction(const std::string& cardName, const char* entry) {
        clickIn(cardName, "sceneActionsButton");
        QObject* menu = card(cardName)->findChild<QObject*>(QStringLiteral("sceneActionsMenu"));
        ASSERT_NE(menu, nullptr);
        QObject* item = menu->findChild<QObject*>(QString::fromLatin1(entry));
        ASSERT_NE(item, nullptr) << entry;
        QMetaObject::invokeMethod(menu, "close");
        screen.choose(item);
    }
    QList<QObject*> presetMenu() {
        screen.click("addPresetButton");
        return screen.menuItems("presetMenu");
    }

    bool dialogOpen() { return screen.shown("dialogTitle"); }
    bool confirmEnabled() { return screen.item("dialogConfirmButton")->isEnabled(); }
    // Types the name into the open dialog's field and presses its Save.
    void saveAs(const QString& name) {
        screen.type("sceneNameField", name);
        screen.click("dialogConfirmButton");
    }

    // Player under control: its sound goes through the render path.
    void control(const char* id) { model().startControl(w.row(id), false); }

    ControlWorld w;
    ScreenHarness screen;
};

}  // namespace tonlark::testing
