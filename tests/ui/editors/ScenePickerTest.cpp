// The scene picker on the simulated machine's workspace: its label, its menu and its two dialogs.

#include <gtest/gtest.h>

#include "SceneScreenHarness.h"
#include "library/MixerWorkspace.h"
#include "model/ModelWorld.h"

namespace tonlark::testing {
namespace {

// Gives each test a workspace that knows two applications but holds no scenes. The picker is not
// loaded here: a test calls show() itself, which lets the last one load the panel's strip instead.
class ScenePickerTest : public ::testing::Test {
protected:
    ScenePickerTest() : world(modelScenario({})) {
        AppModel& m = world.makeModel(false);
        // The workspace belongs to the model, which world keeps, so this plain pointer is good for
        // as long as world lives.
        workspace = &m.mixer();
        workspace->rememberApp("com.example.player", "Player");
        workspace->rememberApp("com.example.calls", "Calls app");
    }

    void show() {
        screen.load(QStringLiteral("ScenePicker {}"),
                    {{QStringLiteral("workspace"), QVariant::fromValue<QObject*>(workspace)}}, QSize(420, 320));
    }
    QString label() { return screen.text("scenePickerLabel"); }
    QString symbol() { return screen.item("scenePickerSymbol")->property("symbol").toString(); }
    QString accessibleValue() {
        auto* state = screen.item("scenePicker")->property("pickerState").value<QObject*>();
        return state ? state->property("accessibleValue").toString() : QString();
    }

    // Opens the menu and answers its visible items.
    QList<QObject*> menu() {
        screen.click("scenePickerButton");
        QList<QObject*> shown;
        // Hidden entries are left out, so the title lists in the tests are what a user would see,
        // and an entry that does not apply counts as missing.
        for (QObject* i : screen.menuItems("sceneMenu")) {
            if (i->property("visible").toBool()) shown.append(i);
        }
        return shown;
    }
    std::vector<std::string> menuTitles() { return ScreenHarness::titles(menu()); }
    // Opens the menu anew on each call, so the entry reflects the library as it is now. Keep no
    // entry over a change; ask for it again.
    QObject* entry(const char* title) { return ScreenHarness::titled(menu(), title); }
    void choose(const char* title) { screen.choose(entry(title)); }

    void saveAs(const char* name) {
        choose("Save as new scene…");
        screen.type("sceneNameField", QString::fromUtf8(name));
        screen.click("saveButton");
    }
    // Answers the first scene of that name, or null. The pointer leads into the library's scene
    // list, which may move when scenes are added or removed, so tests that go on saving scenes
    // keep the id instead.
    const AudioScene* scene(const char* name) const {
        for (const AudioScene& s : workspace->library().scenes) {
            if (s.name == name) return &s;
        }
        return nullptr;
    }

    ModelWorld world;
    MixerWorkspace* workspace = nullptr;
    // Declared after world and so destroyed before it: the picker is unloaded while the workspace
    // it is bound to still exists.
    ScreenHarness screen;
};

TEST_F(ScenePickerTest, AnEmptyLibraryOffersOnlySaving) {
    show();
    EXPECT_EQ(label(), QStringLiteral("Current mix"));
    EXPECT_EQ(symbol(), QStringLiteral("square.stack.fill"));
    auto* button = screen.item("scenePickerButton");
    EXPECT_EQ(button->property("accessibleName").toString(), QStringLiteral("Scenes"));
    EXPECT_EQ(button->property("helpText").toString(),
              QStringLiteral("Recall saved volume and EQ, or save your current mix. Scenes do not enable control."));
    // Without any scene there is nothing to update, so that entry is not merely disabled but not
    // shown.
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"Save as new scene…"}));
}

TEST_F(ScenePickerTest, SavingNeedsANameAndMakesTheNewSceneTheAppliedOne) {
    show();
    choose("Save as new scene…");
    ASSERT_TRUE(screen.shown("saveSceneDialog"));
    auto* save = screen.item("saveButton");
    EXPECT_FALSE(save->isEnabled());
    screen.type("sceneNameField", QStringLiteral("    "));
    EXPECT_FALSE(save->isEnabled());
    screen.type("sceneNameField", QStringLiteral("  Evening  "));
    EXPECT_TRUE(save->isEnabled());
    screen.click(save);
    EXPECT_FALSE(screen.shown("saveSceneDialog"));

    const AudioScene* evening = scene("Evening");  // stored trimmed
    ASSERT_NE(evening, nullptr);
    // Saving is enough to make the scene the applied one; it is not chosen from the menu first.
    EXPECT_EQ(workspace->appliedSceneID(), evening->id);
    EXPECT_EQ(label(), QStringLiteral("Evening"));
    EXPECT_TRUE(entry("Evening")->property("checked").toBool());
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"Evening", "Save as new scene…", "Update current scene…"}));
    EXPECT_FALSE(entry("Update current scene…")->property("enabled").toBool());  // nothing moved yet

    // Cancel saves nothing; the next prompt starts empty again.
    choose("Save as new scene…");
    EXPECT_EQ(screen.text("sceneNameField"), QString());
    screen.type("sceneNameField", QStringLiteral("Night"));
    screen.click("saveCancelButton");
    EXPECT_FALSE(screen.shown("saveSceneDialog"));
    EXPECT_EQ(workspace->library().scenes.size(), 1u);
}

TEST_F(ScenePickerTest, ALongSceneNameIsCutShortAndTheButtonKeepsItsWidth) {
    show();
    saveAs("Evening");
    // The width with a short name is the measure for the long one below.
    const double usual = screen.item("scenePickerButton")->implicitWidth();
    saveAs("A very long scene name for the late evening when everyone has gone to sleep");
    auto* label = screen.item("scenePickerLabel");
    EXPECT_TRUE(label->property("truncated").toBool());
    EXPECT_LE(label->width(), 190);
    // The label is at most 190 wide and part of that was already taken by "Evening", so the button
    // can grow only by less than 190. If "Evening" took 50, for example, the growth would be at
    // most 140.
    EXPECT_LT(screen.item("scenePickerButton")->implicitWidth(), usual + 190);
}

TEST_F(ScenePickerTest, ADriftedSceneCanBeUpdatedAfterConfirmation) {
    show();
    saveAs("Evening");
    const Uuid evening = scene("Evening")->id;
    EXPECT_EQ(accessibleValue(), QStringLiteral("Evening"));

    // A level the scene holds moves: the label says so and the update is offered.
    workspace->setVolume("com.example.player", 0.4);
    screen.settle();
    EXPECT_EQ(label(), QStringLiteral("Evening · Modified"));
    EXPECT_EQ(accessibleValue(), QStringLiteral("Evening · Modified"));
    EXPECT_TRUE(entry("Update current scene…")->property("enabled").toBool());

    // Cancel keeps the scene as it was.
    choose("Update current scene…");
    ASSERT_TRUE(screen.shown("updateSceneDialog"));
    EXPECT_EQ(ScreenHarness::within(screen.item("updateSceneDialog"), "dialogTitle")->property("text").toString(),
              QStringLiteral("Update this scene with the current volume and EQ?"));
    screen.click("updateCancelButton");
    EXPECT_FALSE(screen.shown("updateSceneDialog"));
    // Cancelling leaves the live mix at 0.4 as well: the scene still differs from it and can be
    // updated later.
    EXPECT_TRUE(workspace->appliedSceneHasDrifted());

    // Confirming captures the mix into the scene; the label and the entry follow.
    choose("Update current scene…");
    screen.click("updateSceneButton");
    EXPECT_FALSE(workspace->appliedSceneHasDrifted());
    EXPECT_DOUBLE_EQ(scene("Evening")->apps.at("com.example.player").volume, 0.4);
    EXPECT_EQ(label(), QStringLiteral("Evening"));
    EXPECT_FALSE(entry("Update current scene…")->property("enabled").toBool());

    // The confirmation acts on the scene it was opened for, whatever is applied meanwhile.
    saveAs("Night");  // holds 0.4
    const Uuid night = scene("Night")->id;
    // Evening was updated to 0.4 and Night was saved at 0.4, so their Player levels are equal
    // here. The check mark must follow the applied scene's id and not matching levels.
    choose("Evening");
    EXPECT_EQ(workspace->appliedSceneID(), evening);
    EXPECT_TRUE(entry("Evening")->property("checked").toBool());
    EXPECT_FALSE(entry("Night")->property("checked").toBool());
    workspace->setVolume("com.example.player", 0.6);
    screen.settle();
    choose("Update current scene…");
    workspace->applyUserScene(night);  // from elsewhere, while the dialog is open
    // By now the dialog was opened for Evening with Player at 0.6, then Night was applied with
    // 0.4, and now the live level is 0.7. The three values differ so that the result shows which
    // one was captured.
    workspace->setVolume("com.example.player", 0.7);
    screen.click("updateSceneButton");
    // 0.7 and not 0.6: the mix is captured when the button is pressed, not when the dialog opens.
    // It goes into Evening although Night is applied, and Night keeps its 0.4.
    EXPECT_DOUBLE_EQ(scene("Evening")->apps.at("com.example.player").volume, 0.7);
    EXPECT_DOUBLE_EQ(scene("Night")->apps.at("com.example.player").volume, 0.4);
}

TEST_F(ScenePickerTest, TheCallsMixStartsAndEndsFromTheMenu) {
    show();
    saveAs("Evening");
    // A Calls scene without applications cannot start; the first one with applications does.
    workspace->addPresetScene(ScenePreset::calls);
    screen.settle();
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"Evening", "Calls", "Save as new scene…",
                                                      "Update current scene…"}));
    // Fills the Calls scene that is already there; the menu below still lists a single "Calls",
    // now followed by the entry that starts its mix.
    workspace->configureCallsScene("com.example.calls", "com.example.player");
    screen.settle();
    const AudioScene* calls = scene("Calls");
    ASSERT_NE(calls, nullptr);
    ASSERT_FALSE(calls->apps.empty());
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"Evening", "Calls", "Start call mix", "Save as new scene…",
                                                      "Update current scene…"}));
    // Evening is still the applied scene, as adding and configuring Calls did not apply it. The
    // drift is made before the call so that the label can be seen to drop " · Modified" during it
    // and show it again afterwards.
    workspace->setVolume("com.example.player", 0.3);  // Evening drifts
    screen.settle();

    choose("Start call mix");
    EXPECT_EQ(workspace->callsSceneID(), calls->id);
    EXPECT_EQ(label(), QStringLiteral("Calls"));  // no " · Modified" during the call
    EXPECT_EQ(symbol(), QStringLiteral("phone.fill"));
    EXPECT_EQ(accessibleValue(), QStringLiteral("Calls · Call mix active"));
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"Evening", "Calls", "End call mix", "Calls session is active",
                                                      "Save as new scene…", "Update current scene…"}));
    EXPECT_TRUE(entry("Evening")->property("checked").toBool());  // the applied scene stays
    EXPECT_FALSE(entry("Calls session is active")->property("enabled").toBool());
    // Evening has drifted, which would normally enable this entry, but updating is held back while
    // the call mix runs.
    EXPECT_FALSE(entry("Update current scene…")->property("enabled").toBool());

    choose("End call mix");
    EXPECT_FALSE(workspace->callsSceneID().has_value());
    // Ending the call uncovers the state from before it: Evening is still applied and its drift
    // was not lost.
    EXPECT_EQ(label(), QStringLiteral("Evening · Modified"));
    EXPECT_EQ(symbol(), QStringLiteral("square.stack.fill"));
}

TEST_F(ScenePickerTest, ThePanelsSceneStripHostsThePickerOnTheModelsWorkspace) {
    // Loads the strip in place of show(). The label is searched by object name through the whole
    // window, so label() also finds the picker nested in it.
    screen.load(QStringLiteral("PanelContextStrip {}"),
                {{QStringLiteral("model"), QVariant::fromValue<QObject*>(world.model.get())},
                 {QStringLiteral("workspace"), QVariant::fromValue<QObject*>(workspace)}},
                QSize(396, 40));
    // Saved straight on the workspace after loading, so the label can read "Evening" only if the
    // strip handed this workspace on to its picker. No settle() is needed, since looking up the
    // label processes pending events first.
    workspace->saveScene("Evening");
    EXPECT_EQ(label(), QStringLiteral("Evening"));
}

}  // namespace
}  // namespace tonlark::testing
