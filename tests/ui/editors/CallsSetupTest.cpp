/*
 * Drives the Calls setup sheet through its pickers, buttons and keys, then checks what the sheet
 * shows and which scenes the workspace holds afterwards. A test opens the sheet from the preset
 * menu, makes its choices and leaves by saving, cancelling or a key press. The openSetup method
 * has to run before pick, because it fills the sheet pointer that pick uses to give the window the
 * keyboard again. Only a save that the workspace accepts may change the scenes, so the tests
 * compare them before and after each way out.
 */
#include <gtest/gtest.h>

#include "ui/editors/SceneEditorFixture.h"

namespace tonlark::testing {
namespace {

class CallsSetupTest : public SceneEditorTest {
public:
    void openSetup() {
        screen.choose(ScreenHarness::titled(presetMenu(), "Set up Calls…"));
        // Looked up again at every opening, so a test that closes and reopens the sheet does not
        // go on with the item from the earlier opening.
        sheet = screen.item("callsPresetSetup");
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->window()->isVisible());
    }
    // Chooses an application (by name, or "Choose an app") in the sheet's voice or music picker.
    // A choice from a picker's menu; the window manager then gives the sheet's window the
    // keyboard again.
    void pick(const char* picker, const char* menu, const char* title) {
        screen.click(picker);
        screen.choose(ScreenHarness::titled(screen.menuItems(menu), title));
        sheet->window()->requestActivate();
        // requestActivate only asks for the focus. Waiting here means that a key sent straight
        // after a pick, such as Escape or Return, finds the sheet's window active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet->window()));
    }
    // Opens the picker and returns its rows without choosing one, so that titles and enabled
    // states can be read.
    QList<QObject*> menu(const char* picker, const char* name) {
        screen.click(picker);
        return screen.menuItems(name);
    }
    // Asks the editor's root item and not the sheet pointer, so it can be called after the sheet
    // has closed.
    bool sheetOpen() { return screen.root->property("configuringCalls").toBool(); }
    QQuickItem* saveButton() { return screen.item("saveCallsButton"); }

    QQuickItem* sheet = nullptr;
};

TEST_F(CallsSetupTest, ChoosingAVoiceAndAMusicAppPreviewsAndBuildsTheCallsScene) {
    openSetup();
    EXPECT_EQ(screen.text("saveCallsButton"), QStringLiteral("Save Calls scene"));
    EXPECT_FALSE(saveButton()->isEnabled());
    EXPECT_FALSE(screen.shown("previewCard"));
    EXPECT_FALSE(screen.shown("discoveryHint"));  // two saved apps
    EXPECT_FALSE(screen.shown("replacementNote"));
    EXPECT_EQ(ScreenHarness::titles(menu("voicePicker", "voiceMenu")),
              (std::vector<std::string>{"Choose an app", "Player", "Radio"}));

    pick("voicePicker", "voiceMenu", "Player");
    // One choice of the two is not enough to save.
    EXPECT_FALSE(saveButton()->isEnabled());
    // The voice app cannot also be the music app.
    EXPECT_FALSE(ScreenHarness::titled(menu("musicPicker", "musicMenu"), "Player")->property("enabled").toBool());
    pick("musicPicker", "musicMenu", "Radio");
    EXPECT_TRUE(saveButton()->isEnabled());
    EXPECT_TRUE(screen.shown("previewCard"));
    EXPECT_EQ(screen.text("voicePreview"), QStringLiteral("Player volume set to 100%"));
    EXPECT_EQ(screen.text("musicPreview"), QStringLiteral("Radio muted"));
    EXPECT_EQ(screen.text("controlNote"), QStringLiteral("Play audio and enable control for Player and Radio to hear the change."));
    // The note names only the apps that are not yet under control: with Radio controlled it drops
    // to Player alone, and with both controlled it disappears.
    control(radioID);
    screen.settle();
    EXPECT_EQ(screen.text("controlNote"), QStringLiteral("Play audio and enable control for Player to hear the change."));
    control(playerID);
    screen.settle();
    EXPECT_FALSE(screen.shown("controlNote"));

    // Gives Radio values that differ from the setup's own. The saved scene replaces 0.6 with 1 and
    // mutes the app, but keeps the -0.5.
    mixer().setSetting(radioID, false, 0.6, -0.5);
    screen.click("saveCallsButton");
    EXPECT_FALSE(sheetOpen());
    ASSERT_EQ(scenes().size(), 1u);
    const AudioScene& calls = scenes()[0];
    EXPECT_EQ(calls.name, "Calls");
    EXPECT_EQ(calls.preset, ScenePreset::calls);
    EXPECT_EQ(calls.apps, (std::map<std::string, VolumeSetting>{{playerID, VolumeSetting(1, false)},
                                                                {radioID, VolumeSetting(1, true, -0.5)}}));

    // Starting the mix from the card lowers the music on the speakers; ending it brings it back.
    const float before = w.played(w.speakers).peak[0];
    // Asks for only half of Radio's share, 0.5 * 0.36 = 0.18 of its peak, which proves that Radio
    // is heard without fixing the exact sum.
    EXPECT_GT(before, playerPeak + 0.5f * radioPeak * 0.36f);
    clickIn("Calls", "callMixButton");
    EXPECT_EQ(mixer().callsSceneID(), calls.id);
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak, 2e-3);
    clickIn("Calls", "callMixButton");
    EXPECT_NEAR(w.played(w.speakers).peak[0], before, 2e-3);
}

TEST_F(CallsSetupTest, AnExistingCallsSceneIsUpdatedInPlaceAndCancelOrEscapeSaveNothing) {
    // The roles are the reverse of those picked below, so Player starts out muted as the music
    // app. Its muted flag then tells whether a save happened: still true after cancel and Escape,
    // false after Return.
    mixer().configureCallsScene(radioID, playerID);
    AudioScene renamed = scenes()[0];
    renamed.name = "Meetings";
    // Groups and equalizers are filled in so that the update has something to remove.
    renamed.groups = {{Uuid::random(), VolumeSetting(0.5, false)}};
    renamed.equalizers = std::map<std::string, EqualizerSettings>{{playerID, {3, 0, 0}}};
    mixer().updateScene(renamed);
    screen.settle();

    openSetup();
    EXPECT_EQ(screen.text("saveCallsButton"), QStringLiteral("Update Calls scene"));
    EXPECT_EQ(screen.text("replacementNote"),
              QStringLiteral("Saving replaces the levels and EQ in Meetings with this setup."));
    // The choices start empty even though the scene names two apps.
    EXPECT_EQ(sheet->property("voiceID").toString(), QString());
    pick("voicePicker", "voiceMenu", "Player");
    pick("musicPicker", "musicMenu", "Radio");
    screen.click("cancelCallsButton");
    EXPECT_FALSE(sheetOpen());
    EXPECT_TRUE(scenes()[0].apps.at(playerID).muted);

    openSetup();
    // The picks from the cancelled attempt are not carried into the next opening.
    EXPECT_EQ(sheet->property("voiceID").toString(), QString());
    pick("voicePicker", "voiceMenu", "Player");
    pick("musicPicker", "musicMenu", "Radio");
    screen.key(Qt::Key_Escape, {}, sheet->window());
    EXPECT_FALSE(sheetOpen());
    EXPECT_TRUE(scenes()[0].apps.at(playerID).muted);

    openSetup();
    pick("voicePicker", "voiceMenu", "Player");
    pick("musicPicker", "musicMenu", "Radio");
    screen.key(Qt::Key_Return, {}, sheet->window());
    EXPECT_FALSE(sheetOpen());
    ASSERT_EQ(scenes().size(), 1u);
    EXPECT_EQ(scenes()[0].name, "Meetings");
    // The same id and the kept name show that the scene was updated and not replaced by a new one.
    EXPECT_EQ(scenes()[0].id, renamed.id);
    EXPECT_FALSE(scenes()[0].apps.at(playerID).muted);
    EXPECT_TRUE(scenes()[0].apps.at(radioID).muted);
    EXPECT_TRUE(scenes()[0].groups.empty());
    EXPECT_EQ(scenes()[0].equalizers, std::nullopt);
}

TEST_F(CallsSetupTest, ARefusedSaveKeepsTheSheetOpenAndSaysWhy) {
    openSetup();
    pick("musicPicker", "musicMenu", "Radio");
    // A choice whose app is no longer saved keeps its identifier; the workspace refuses it.
    sheet->setProperty("voiceID", QStringLiteral("com.example.gone"));
    screen.settle();
    EXPECT_FALSE(screen.shown("previewCard"));
    // Save stays enabled although the preview is hidden, so the refusal comes from the save itself
    // and not from a disabled button.
    ASSERT_TRUE(saveButton()->isEnabled());
    screen.click("saveCallsButton");
    EXPECT_TRUE(sheetOpen());
    EXPECT_TRUE(scenes().empty());
    EXPECT_TRUE(screen.shown("saveProblem"));
    EXPECT_EQ(screen.text("saveProblemText"), QStringLiteral("The voice app is no longer saved. Choose another app."));

    // A new choice clears the reason; that save goes through.
    pick("voicePicker", "voiceMenu", "Player");
    EXPECT_FALSE(screen.shown("saveProblem"));
    screen.click("saveCallsButton");
    EXPECT_FALSE(sheetOpen());
    // Only the voice app was picked again, so the music choice survived the refusal.
    EXPECT_EQ(scenes().size(), 1u);
}

TEST_F(CallsSetupTest, WithFewerThanTwoSavedAppsTheHintOffersDiscovery) {
    // A fresh machine where nothing was discovered yet.
    screen.unload();
    w.model->resetControl();
    // The stored library has to go before make builds the next model, or the apps saved earlier
    // could be loaded again.
    w.world.defaults.remove(std::string(MixerLibraryStore::key));
    w.make();
    load();
    ASSERT_TRUE(mixer().library().apps.empty());
    openSetup();
    EXPECT_TRUE(screen.shown("discoveryHint"));
    EXPECT_TRUE(screen.shown("enableDiscoveryButton"));
    EXPECT_EQ(ScreenHarness::titles(menu("voicePicker", "voiceMenu")), (std::vector<std::string>{"Choose an app"}));
    EXPECT_FALSE(saveButton()->isEnabled());

    screen.click("enableDiscoveryButton");
    EXPECT_TRUE(model().enabled());
    // Enabling discovery does not fill the pickers by itself; the simulated machine has to run for
    // a while before the two apps are found and saved.
    w.run(1.5);
    screen.settle();
    EXPECT_FALSE(screen.shown("discoveryHint"));
    EXPECT_EQ(ScreenHarness::titles(menu("voicePicker", "voiceMenu")),
              (std::vector<std::string>{"Choose an app", "Player", "Radio"}));
}

}  // namespace
}  // namespace tonlark::testing
