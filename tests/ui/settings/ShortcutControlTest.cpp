/*
 * Drives one ShortcutControl row with clicks and key presses and checks what comes out of it. A
 * change travels from the row through owner.update() to the workspace, whose signals make the row
 * read owner.chord and owner.failure again. The tests therefore compare three places: the stored
 * chord, the chords registered in world.hotKeys, and the items on screen. The stored and the
 * registered chord can differ, since a refused chord stays stored.
 */
#include <gtest/gtest.h>

#include <memory>

#include "model/ModelWorld.h"
#include "ui/editors/SceneScreenHarness.h"
#include "ui/settings/ShortcutOwner.h"

namespace tonlark::testing {
namespace {

// One shortcut row for the "volume up" listening action, its chord registered through the
// workspace with the in-process hot keys.
class ShortcutRow : public ::testing::Test {
public:
    // The owner keeps a reference to the mixer and the row binds to the owner, so they are made in
    // the order model, owner, row.
    void SetUp() override {
        model = &world.makeModel();
        model->mixer().setShortcutsActive(true);
        owner = std::make_unique<ShortcutOwner>(model->mixer());
        ASSERT_NE(screen.load(QStringLiteral(R"(
ShortcutControl {
    property QtObject owner
    name: "App volume up"
    chord: owner.chord
    failure: owner.failure
    onUpdateChord: c => owner.update(c)
})"),
                              {{QStringLiteral("owner"), QVariant::fromValue<QObject*>(owner.get())}}, QSize(360, 420)),
                  nullptr);
    }

    // Reads through the owner's chord, the value the row itself is bound to; nullopt means that
    // the action has no chord.
    std::optional<ShortcutChord> stored() const { return ShortcutKeys::fromValue(owner->chord()); }
    // Asks the hot keys instead of the workspace, so a chord that is stored but was refused gives
    // false.
    bool registered(std::uint32_t key, std::uint32_t modifiers) const {
        return world.hotKeys.registeredID(key, modifiers).has_value();
    }
    QString keycaps() { return screen.item("shortcutKeycaps")->property("Accessible.name").toString(); }
    QString keycapNames() {
        QStringList names;
        // Prepending reverses the order in which all() hands over the texts, so the joined string
        // reads as on screen, for example "Ctrl Alt D".
        for (QQuickItem* text : screen.all(QStringLiteral("keycapText"))) names.prepend(text->property("text").toString());
        return names.join(u' ');
    }
    bool listening() { return screen.root->property("listening").toBool(); }
    void switchRow() { screen.click("shortcutSwitch"); }

    // Members are destroyed from the last to the first: the screen goes before the owner its row
    // is bound to, and the owner before the world with the mixer it refers to.
    ModelWorld world{modelScenario({})};
    AppModel* model = nullptr;
    std::unique_ptr<ShortcutOwner> owner;
    ScreenHarness screen;
};

TEST_F(ShortcutRow, TheSwitchTurnsTheShortcutOnWithCtrlAltDAndOffAgain) {
    EXPECT_TRUE(screen.shown("shortcutOff"));
    EXPECT_FALSE(screen.shown("editShortcutButton"));
    EXPECT_FALSE(screen.item("shortcutSwitch")->property("checked").toBool());
    EXPECT_FALSE(screen.shown("shortcutFailure"));

    switchRow();
    // Key code 2 is D, and 0x1800 is Ctrl (0x1000) plus Alt (0x0800).
    EXPECT_EQ(stored(), (ShortcutChord{2, 0x1800}));
    EXPECT_TRUE(registered(2, 0x1800));
    EXPECT_FALSE(screen.shown("shortcutOff"));
    EXPECT_TRUE(screen.shown("editShortcutButton"));
    EXPECT_EQ(keycapNames(), QStringLiteral("Ctrl Alt D"));
    EXPECT_EQ(screen.item("editShortcutButton")->property("accessibleName").toString(),
              QStringLiteral("Edit shortcut for App volume up"));
    EXPECT_TRUE(screen.item("shortcutSwitch")->property("checked").toBool());

    switchRow();
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_FALSE(registered(2, 0x1800));
    EXPECT_TRUE(screen.shown("shortcutOff"));
}

TEST_F(ShortcutRow, WhileListeningTheNextChordPressedIsRecordedAndRegistered) {
    switchRow();
    screen.click("editShortcutButton");
    EXPECT_TRUE(listening());
    ASSERT_TRUE(screen.shown("shortcutPopover") || screen.shown("shortcutListener"));

    // Modifiers alone and bare keys wait for a chord; then Ctrl+Shift+K is taken.
    screen.key(Qt::Key_Control, Qt::ControlModifier);
    screen.key(Qt::Key_K);
    EXPECT_TRUE(listening());
    // Listening alone changes nothing: the old chord stays stored until a new one is taken.
    EXPECT_EQ(stored(), (ShortcutChord{2, 0x1800}));
    screen.key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(listening());
    EXPECT_EQ(stored(), (ShortcutChord{40, 0x1200}));
    EXPECT_TRUE(registered(40, 0x1200));
    // The new chord replaces the old one, which must not stay registered beside it.
    EXPECT_FALSE(registered(2, 0x1800));
    EXPECT_EQ(keycapNames(), QStringLiteral("Ctrl Shift K"));

    // Escape ends the listening without a change.
    const int updates = owner->updates;
    screen.click("editShortcutButton");
    EXPECT_TRUE(listening());
    screen.key(Qt::Key_Escape);
    EXPECT_FALSE(listening());
    // The count is compared because writing the same chord back would go unnoticed in stored().
    EXPECT_EQ(owner->updates, updates);
}

TEST_F(ShortcutRow, AChordHeldByAnotherClientShowsTheFailureUnderTheRow) {
    // The chord is taken before the row asks for it, so its registration is refused.
    world.hotKeys.holdElsewhere(14, 0x1800);  // Ctrl+Alt+E
    switchRow();
    screen.click("editShortcutButton");
    screen.key(Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
    // The refused chord is stored all the same; only its registration is missing.
    EXPECT_EQ(stored(), (ShortcutChord{14, 0x1800}));
    EXPECT_FALSE(registered(14, 0x1800));
    EXPECT_TRUE(screen.shown("shortcutFailure"));
    EXPECT_EQ(screen.text("shortcutFailureText"),
              QStringLiteral("This shortcut is unavailable. Another action or app may use it. Choose another combination or retry."));

    // Another chord registers and the failure goes.
    screen.click("editShortcutButton");
    screen.key(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(registered(14, 0x1200));
    EXPECT_FALSE(screen.shown("shortcutFailure"));
}

TEST_F(ShortcutRow, ThePopoversPickersChangeOnePartAndDisableOrDoneCloseIt) {
    switchRow();
    screen.click("editShortcutButton");
    screen.click("keyPicker");
    auto keys = screen.menuItems("keyMenu");
    // 26 letters and 10 digits.
    ASSERT_EQ(keys.size(), 36);
    EXPECT_TRUE(ScreenHarness::titled(keys, "D")->property("checked").toBool());
    screen.choose(ScreenHarness::titled(keys, "K"));
    // Only the key changes, from 2 to 40; the modifiers stay 0x1800.
    EXPECT_EQ(stored(), (ShortcutChord{40, 0x1800}));

    screen.click("modifiersPicker");
    const auto modifiers = screen.menuItems("modifiersMenu");
    EXPECT_EQ(ScreenHarness::titles(modifiers),
              (std::vector<std::string>{"Ctrl+Alt", "Ctrl+Shift", "Super+Shift", "Ctrl+Alt+Shift"}));
    screen.choose(ScreenHarness::titled(modifiers, "Super+Shift"));
    EXPECT_EQ(stored(), (ShortcutChord{40, 0x0300}));
    // The keycaps keep their own order, Shift before Super, although the menu entry reads
    // "Super+Shift".
    EXPECT_EQ(keycapNames(), QStringLiteral("Shift Super K"));

    const int updates = owner->updates;
    screen.click("doneShortcutButton");
    EXPECT_FALSE(listening());
    // Each pick was stored at once, so Done has nothing left to send and only closes the popover.
    EXPECT_EQ(owner->updates, updates);

    screen.click("editShortcutButton");
    screen.click("disableShortcutButton");
    EXPECT_FALSE(listening());
    // Disabling clears the chord, just as the switch does.
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_TRUE(screen.shown("shortcutOff"));
}

}  // namespace
}  // namespace tonlark::testing
