/*
 * Drives the scenes page with clicks, keys and menu choices, then checks the result twice: in what
 * the cards show and in the mixer's library. A test starts with no scenes and with Player and
 * Radio as saved applications. Calls made straight on mixer() bypass the page and stand for
 * changes made elsewhere, which the page has to pick up. Scenes are found by card name on the page
 * and by index in scenes(), where the one saved first comes first, so an index shifts when an
 * earlier scene is deleted.
 */
#include <gtest/gtest.h>

#include "ui/editors/SceneEditorFixture.h"

namespace tonlark::testing {
namespace {

TEST_F(SceneEditorTest, AnEmptyLibraryShowsThePlaceholderAndTheHeader) {
    EXPECT_TRUE(screen.shown("scenesPlaceholder"));
    EXPECT_FALSE(screen.shown("sceneGrid"));
    EXPECT_TRUE(screen.shown("saveCurrentMixButton"));
    EXPECT_TRUE(screen.shown("addPresetButton"));
    EXPECT_EQ(screen.text("scenesTitle"), QStringLiteral("Saved mixes"));
}

TEST_F(SceneEditorTest, SavingTheCurrentMixTrimsTheNameAndShowsTheNewSceneAsCurrent) {
    // setSetting takes the mute flag before the volume, while VolumeSetting takes the volume
    // first: this call is the VolumeSetting(0.4, false) expected below.
    mixer().setSetting(playerID, false, 0.4, 0);
    screen.click("saveCurrentMixButton");
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(screen.text("dialogTitle"), QStringLiteral("Save mix as scene"));
    EXPECT_EQ(screen.text("sceneNameField"), QString());
    EXPECT_FALSE(confirmEnabled());
    // type() checks that the field really holds the three spaces, so the disabled button shows
    // that a blank name is refused, not that the keys were lost.
    screen.type("sceneNameField", QStringLiteral("   "));
    EXPECT_FALSE(confirmEnabled());
    saveAs(QStringLiteral("  Evening  "));
    EXPECT_FALSE(dialogOpen());

    ASSERT_EQ(scenes().size(), 1u);
    EXPECT_EQ(scenes()[0].name, "Evening");
    EXPECT_EQ(scenes()[0].apps.at(playerID), VolumeSetting(0.4, false));
    EXPECT_EQ(mixer().appliedSceneID(), scenes()[0].id);
    EXPECT_FALSE(screen.shown("scenesPlaceholder"));
    EXPECT_EQ(cardNames(), (std::vector<std::string>{"Evening"}));
    EXPECT_EQ(badge("Evening"), QStringLiteral("Current"));
    // Both saved applications are captured, although only Player was given a level above.
    EXPECT_EQ(ScreenHarness::within(card("Evening"), "sceneCounts")->property("text").toString(),
              QStringLiteral("2 apps · 0 groups"));
    EXPECT_TRUE(ScreenHarness::within(card("Evening"), "activeBorder")->isVisible());

    // Cancelling changes nothing; the next save starts from an empty field again.
    screen.click("saveCurrentMixButton");
    screen.type("sceneNameField", QStringLiteral("Other"));
    screen.click("dialogCancelButton");
    EXPECT_EQ(scenes().size(), 1u);
    screen.click("saveCurrentMixButton");
    EXPECT_EQ(screen.text("sceneNameField"), QString());
    // Escape has to close the dialog like the Cancel button does, without saving a scene.
    screen.key(Qt::Key_Escape);
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(scenes().size(), 1u);
}

// Keys typed as the Save and Rename dialogs open go into their name field, and Return confirms.
TEST_F(SceneEditorTest, TheNameDialogsTakeTypedKeysAsTheyOpen) {
    // Sends the characters to the window and not to a named field, so they arrive only where the
    // focus already is. screen.type() would click the field first and hide a dialog that opens
    // without focusing it.
    const auto typeKeys = [&](const QString& text) {
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, &screen.window, Qt::Key_unknown, QString(c), {});
        screen.settle();
    };
    screen.click("saveCurrentMixButton");
    ASSERT_TRUE(dialogOpen());
    typeKeys(QStringLiteral("Night"));
    screen.key(Qt::Key_Return);
    EXPECT_FALSE(dialogOpen());
    ASSERT_EQ(scenes().size(), 1u);
    EXPECT_EQ(scenes()[0].name, "Night");

    cardAction("Night", "renameItem");
    ASSERT_TRUE(dialogOpen());
    // The rename field opens holding the old name. Selecting it all lets the typed text replace
    // it; without this the result could be a mixture of "Night" and "Late".
    screen.key(Qt::Key_A, Qt::ControlModifier);
    typeKeys(QStringLiteral("Late"));
    screen.key(Qt::Key_Return);
    EXPECT_FALSE(dialogOpen());
    ASSERT_EQ(scenes().size(), 1u);
    EXPECT_EQ(scenes()[0].name, "Late");
}

TEST_F(SceneEditorTest, RenamingTrimsRefusesAnEmptyNameAllowsATakenOneAndKeepsChangesMadeMeanwhile) {
    mixer().saveScene("Evening");
    mixer().saveScene("Morning");
    // The scene is followed by id from here on, because its name changes and later equals that of
    // the other scene.
    const Uuid evening = scenes()[0].id;
    screen.settle();

    cardAction("Evening", "renameItem");
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(screen.text("dialogTitle"), QStringLiteral("Rename scene"));
    EXPECT_EQ(screen.text("sceneNameField"), QStringLiteral("Evening"));
    screen.type("sceneNameField", QStringLiteral("   "));
    EXPECT_FALSE(confirmEnabled());

    // While the dialog is open the scene gets a shortcut and new levels elsewhere.
    AudioScene changed = *mixer().library().findScene(evening);
    changed.shortcut = ShortcutChord{2, 0x1800};
    mixer().updateScene(changed);
    mixer().setSetting(radioID, true, 0.2, 0);
    mixer().recaptureScene(evening);
    // A copy taken after the outside changes, so it holds the new shortcut and the muted Radio at
    // 0.2. The rename may differ from it in the name alone; a dialog that wrote back the scene as
    // it was on opening would lose both.
    const AudioScene before = *mixer().library().findScene(evening);

    saveAs(QStringLiteral("  Late  "));
    const AudioScene& after = *mixer().library().findScene(evening);
    EXPECT_EQ(after.name, "Late");
    EXPECT_EQ(after.shortcut, before.shortcut);
    EXPECT_EQ(after.apps, before.apps);
    EXPECT_EQ(cardNames(), (std::vector<std::string>{"Late", "Morning"}));

    // Names need not be unique: a taken name is accepted and both scenes stay.
    cardAction("Late", "renameItem");
    saveAs(QStringLiteral("Morning"));
    EXPECT_EQ(cardNames(), (std::vector<std::string>{"Morning", "Morning"}));
    EXPECT_EQ(scenes().size(), 2u);

    // A scene deleted elsewhere while its dialog is open stays deleted.
    cardAction("Morning", "renameItem");
    // Two cards are called "Morning" now, and card() takes the first in page order. That is the
    // scene saved first, so the open dialog belongs to the very scene deleted here. Saving must
    // neither bring it back nor rename the remaining one.
    mixer().deleteScene(evening);
    saveAs(QStringLiteral("Back"));
    EXPECT_EQ(cardNames(), (std::vector<std::string>{"Morning"}));
}

TEST_F(SceneEditorTest, UpdatingASceneCapturesTheCurrentMixAndClearsModified) {
    mixer().saveScene("Evening");
    screen.settle();
    EXPECT_EQ(badge("Evening"), QStringLiteral("Current"));

    // The scene was saved with Player at 1.0. Moving the level away from the stored value is what
    // turns the badge from Current to Modified.
    mixer().setSetting(playerID, false, 0.3, 0);
    screen.settle();
    EXPECT_EQ(badge("Evening"), QStringLiteral("Modified"));

    cardAction("Evening", "overwriteItem");
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(screen.text("dialogTitle"), QStringLiteral("Update this scene with the current volume and EQ?"));
    // Cancel first: nothing changes.
    screen.click("dialogCancelButton");
    // Still the level from the time of saving; the 0.3 of the live mix reaches the scene only
    // through the confirm button.
    EXPECT_EQ(scenes()[0].apps.at(playerID).volume, 1.0);

    cardAction("Evening", "overwriteItem");
    screen.click("dialogConfirmButton");
    EXPECT_EQ(scenes()[0].apps.at(playerID).volume, 0.3);
    EXPECT_EQ(badge("Evening"), QStringLiteral("Current"));
}

TEST_F(SceneEditorTest, DeletingASceneDropsItsDeviceAssignmentsAndEndsItsCallsMix) {
    mixer().configureCallsScene(playerID, radioID);
    mixer().saveScene("Evening");
    // The Calls scene was made first and has index 0, Evening has index 1.
    const Uuid calls = scenes()[0].id;
    mixer().updateListening([&](ListeningSettings& s) {
        // Two devices point at the scene about to be deleted and one at Evening, so the test can
        // tell dropping the matching assignments from clearing the whole map.
        s.deviceScenes["speakers"] = calls;
        s.deviceScenes["display"] = calls;
        s.deviceScenes["other"] = scenes()[1].id;
    });
    mixer().startCallMix(calls);
    screen.settle();
    EXPECT_EQ(badge("Calls"), QStringLiteral("Call active"));

    cardAction("Calls", "deleteItem");
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(screen.text("dialogTitle"), QStringLiteral("Delete this saved scene?"));
    EXPECT_TRUE(screen.shown("dialogDestructiveButton"));
    screen.click("dialogDestructiveButton");

    EXPECT_EQ(cardNames(), (std::vector<std::string>{"Evening"}));
    EXPECT_EQ(mixer().callsSceneID(), std::nullopt);
    // Deleting the scene also has to end its running call mix: neither the id of the calls scene
    // nor any call levels may remain.
    EXPECT_TRUE(mixer().callSettings().empty());
    // Evening has moved up to index 0, so this is the same id that was read from index 1 when the
    // assignments were made.
    EXPECT_EQ(mixer().listening().deviceScenes, (std::map<std::string, Uuid>{{"other", scenes()[0].id}}));
}

TEST_F(SceneEditorTest, ApplyingASceneChangesWhatTheSpeakersPlayAndOffersUndo) {
    // Only Player is put under control. Radio is left alone and adds its full radioPeak to each
    // expected sum below.
    control(playerID);
    mixer().setSetting(playerID, false, 0.5, 0);
    mixer().saveScene("Quiet");
    mixer().setSetting(playerID, false, 1.0, 0);
    mixer().saveScene("Loud");
    screen.settle();
    // Loud was saved last with Player at 1.0, so both applications are heard at full level and
    // their peaks add up.
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak + radioPeak, 2e-3);
    EXPECT_EQ(badge("Loud"), QStringLiteral("Current"));
    EXPECT_EQ(badge("Quiet"), QString());

    clickIn("Quiet", "applyButton");
    EXPECT_EQ(mixer().appliedSceneID(), scenes()[0].id);
    // The level 0.5 stored in Quiet plays at a quarter of the amplitude, 0.5 * 0.5 = 0.25, so the
    // expected factor is not the volume itself.
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak * 0.25f + radioPeak, 2e-3);
    EXPECT_EQ(mixer().undoSceneName(), std::optional<std::string>("Quiet"));
    EXPECT_EQ(badge("Quiet"), QStringLiteral("Current"));
    EXPECT_EQ(badge("Loud"), QString());
    EXPECT_FALSE(ScreenHarness::within(card("Loud"), "activeBorder")->isVisible());

    mixer().undoSceneApply();
    // Undo brings back the mix from before the apply, with Player at 1.0, so the sum is the first
    // one again.
    EXPECT_NEAR(w.played(w.speakers).peak[0], playerPeak + radioPeak, 2e-3);
}

TEST_F(SceneEditorTest, ThePresetMenuAddsEachMissingPresetOnceAndCallsStaysAvailable) {
    auto items = presetMenu();
    EXPECT_EQ(ScreenHarness::titles(items),
              (std::vector<std::string>{"Set up Calls…", "Gaming", "Streaming", "Recording", "Focus", "Balanced",
                                        "Add all other presets"}));
    // The entries are made again whenever the library changes: open the menu for each choice.
    screen.choose(ScreenHarness::titled(items, "Streaming"));
    screen.choose(ScreenHarness::titled(presetMenu(), "Focus"));
    EXPECT_EQ(cardNames(), (std::vector<std::string>{"Streaming", "Focus"}));
    items = presetMenu();
    // A preset that is already in the library has its entry disabled, which keeps it from being
    // added twice; Gaming has not been added yet and can still be chosen.
    EXPECT_FALSE(ScreenHarness::titled(items, "Streaming")->property("enabled").toBool());
    EXPECT_TRUE(ScreenHarness::titled(items, "Gaming")->property("enabled").toBool());

    // The rest, in menu order, after the existing ones; then everything but Calls is disabled.
    mixer().configureCallsScene(playerID, radioID);
    // Calls comes third on the page because configureCallsScene made it before this choice. The
    // entry then adds only Gaming, Recording and Balanced, since Streaming and Focus are already
    // there.
    screen.choose(ScreenHarness::titled(presetMenu(), "Add all other presets"));
    EXPECT_EQ(cardNames(),
              (std::vector<std::string>{"Streaming", "Focus", "Calls", "Gaming", "Recording", "Balanced"}));
    items = presetMenu();
    for (const char* title : {"Gaming", "Streaming", "Recording", "Focus", "Balanced", "Add all other presets"}) {
        EXPECT_FALSE(ScreenHarness::titled(items, title)->property("enabled").toBool()) << title;
    }
    // This entry stays enabled although a Calls scene exists, unlike those of the other presets.
    EXPECT_TRUE(ScreenHarness::titled(items, "Set up Calls…")->property("enabled").toBool());
    // Each preset shows its own symbol; the starter groups came with them.
    EXPECT_EQ(ScreenHarness::within(card("Gaming"), "presetSymbol")->property("symbol").toString(),
              QStringLiteral("gamecontroller.fill"));
    EXPECT_EQ(ScreenHarness::within(card("Calls"), "presetSymbol")->property("symbol").toString(),
              QStringLiteral("phone.fill"));
    EXPECT_FALSE(mixer().library().groups.empty());
}

TEST_F(SceneEditorTest, TheCardsButtonsAndBadgesFollowTheCallsMix) {
    mixer().addPresetScene(ScenePreset::calls);  // a Calls scene without applications
    mixer().addPresetScene(ScenePreset::focus);
    screen.settle();
    EXPECT_FALSE(ScreenHarness::visible(ScreenHarness::within(card("Calls"), "callMixButton")));
    EXPECT_FALSE(ScreenHarness::visible(ScreenHarness::within(card("Focus"), "callMixButton")));

    mixer().configureCallsScene(playerID, radioID);
    // Applies the Calls scene as an ordinary scene too, so that two badges compete once its call
    // mix starts.
    mixer().applyUserScene(scenes()[0].id);
    screen.settle();
    // The button is looked up once and used over both clicks, so the card has to survive the start
    // and end of the call mix; if the page rebuilt its cards, this pointer would dangle.
    QQuickItem* button = ScreenHarness::within(card("Calls"), "callMixButton");
    ASSERT_TRUE(ScreenHarness::visible(button));
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Start call mix"));
    EXPECT_EQ(badge("Calls"), QStringLiteral("Current"));

    screen.click(button);
    EXPECT_EQ(mixer().callsSceneID(), scenes()[0].id);
    EXPECT_EQ(badge("Calls"), QStringLiteral("Call active"));  // before Current, though it is applied
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("End call mix"));
    screen.click(button);
    EXPECT_EQ(mixer().callsSceneID(), std::nullopt);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Start call mix"));
}

}  // namespace
}  // namespace tonlark::testing
