/*
 * Drives PanelShortcut against an in-process hot key registry and in-memory defaults, so presses
 * and stored settings can be made and counted without the system. One constructor takes the
 * defaults store and reads chord and switch from it, while the other is given a chord and a
 * number. In both cases an action is set first, then registerHotKey claims the chord. A press on
 * the registry reaches the shortcut through its identifier and runs the action.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/StoredJson.h"
#include "library/PanelShortcut.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/hotkeys/InProcessHotKeys.h"

namespace tonlark {
namespace {

constexpr std::uint32_t controlOption = ShortcutChord::control | ShortcutChord::option;

const std::string chordKey(PanelShortcut::chordKey);
const std::string enabledKey(PanelShortcut::enabledKey);

// The registry and the defaults belong to the fixture, so they outlive the shortcuts a test body
// holds. Those shortcuts still reach the registry when they are destroyed.
struct PanelShortcutTest : ::testing::Test {
    InProcessHotKeys hotKeys;
    MemoryUserDefaults defaults;
    int presses = 0;

    // Leaves the shortcut unregistered, so a test can first inspect what was loaded or occupy the
    // chord. Tests that need stored settings write them before calling this.
    std::unique_ptr<PanelShortcut> panel() {
        auto p = std::make_unique<PanelShortcut>(hotKeys, defaults);
        p->setAction([this] { ++presses; });
        return p;
    }
};

TEST_F(PanelShortcutTest, AFirstLaunchRegistersControlOptionDAndTheSwitchTurnsItOffAndOn) {
    auto p = panel();
    EXPECT_EQ(p->identifier(), (HotKeyID{0x546E6C6B, 1}));
    EXPECT_EQ(p->chord(), (ShortcutChord{2, controlOption}));
    EXPECT_TRUE(p->enabled());
    EXPECT_FALSE(p->registered());
    // Falling back to the default chord and switch must not store them.
    EXPECT_EQ(defaults.writeCount(), 0);

    p->registerHotKey();
    EXPECT_TRUE(p->registered());
    EXPECT_FALSE(p->failure());
    EXPECT_EQ(hotKeys.registeredID(2, controlOption), p->identifier());
    EXPECT_TRUE(hotKeys.press(2, controlOption));
    EXPECT_EQ(presses, 1);

    // Two setEnabled(false) calls give one signal, because setting the value it already has is no
    // change.
    QSignalSpy enabledSpy(p.get(), &PanelShortcut::enabledUpdated);
    p->setEnabled(false);
    EXPECT_EQ(defaults.boolean(enabledKey), false);
    EXPECT_FALSE(p->registered());
    EXPECT_EQ(hotKeys.registrationCount(), 0u);
    EXPECT_FALSE(hotKeys.press(2, controlOption));
    p->setEnabled(false);
    EXPECT_EQ(enabledSpy.count(), 1);

    p->setEnabled(true);
    EXPECT_EQ(defaults.boolean(enabledKey), true);
    EXPECT_TRUE(p->registered());
    EXPECT_EQ(hotKeys.handlerCount(), 1u);  // the handler stayed installed throughout
}

TEST_F(PanelShortcutTest, StoredSettingsAreReadAndBadOnesGiveTheDefaults) {
    writeStoredJson(defaults, chordKey, ShortcutChord{40, ShortcutChord::command});
    defaults.setBool(enabledKey, false);
    auto stored = panel();
    EXPECT_EQ(stored->chord(), (ShortcutChord{40, ShortcutChord::command}));
    EXPECT_FALSE(stored->enabled());
    stored->registerHotKey();  // off: stays unregistered, with no failure
    EXPECT_FALSE(stored->registered());
    EXPECT_FALSE(stored->failure());

    // This JSON parses, but its key code is negative, and the switch is stored as a string instead
    // of a boolean. Neither may leak through.
    defaults.setData(chordKey, std::string(R"({"keyCode":-1,"modifiers":6144})"));
    defaults.setString(enabledKey, "no");
    auto bad = panel();
    EXPECT_EQ(bad->chord(), PanelShortcut::defaultChord);
    EXPECT_TRUE(bad->enabled());
}

TEST_F(PanelShortcutTest, AShiftOnlyChordIsRefusedButStillWritten) {
    auto p = panel();
    p->registerHotKey();
    QSignalSpy chordSpy(p.get(), &PanelShortcut::chordUpdated);
    QSignalSpy failureSpy(p.get(), &PanelShortcut::failureUpdated);
    // Writing the chord and claiming it are separate steps: the refused chord is stored and
    // signalled, the old registration is dropped, and the failure text explains why nothing is
    // registered.
    p->setChord({2, ShortcutChord::shift});
    EXPECT_FALSE(p->registered());
    EXPECT_EQ(p->failure(), "Choose a shortcut with Control, Option, or Command.");
    EXPECT_EQ(p->failure(), PanelShortcut::noModifierText().toStdString());
    EXPECT_EQ(readStoredJson<ShortcutChord>(defaults, chordKey), (ShortcutChord{2, ShortcutChord::shift}));
    EXPECT_EQ(hotKeys.registrationCount(), 0u);
    EXPECT_EQ(chordSpy.count(), 1);
    EXPECT_EQ(failureSpy.count(), 1);

    // Command next to Shift makes the chord acceptable. setChord then registers it by itself, with
    // no further registerHotKey call.
    p->setChord({2, ShortcutChord::shift | ShortcutChord::command});
    EXPECT_TRUE(p->registered());
    EXPECT_FALSE(p->failure());
    EXPECT_TRUE(hotKeys.press(2, ShortcutChord::shift | ShortcutChord::command));
}

TEST_F(PanelShortcutTest, ATakenChordAndAMissingHandlerGiveTheirTexts) {
    hotKeys.holdElsewhere(2, controlOption);
    auto p = panel();
    p->registerHotKey();
    EXPECT_FALSE(p->registered());
    EXPECT_EQ(p->failure(),
              "This shortcut is unavailable. Another action or app may use it. Choose another combination or retry.");
    hotKeys.releaseElsewhere(2, controlOption);
    p->registerHotKey();  // a retry
    EXPECT_TRUE(p->registered());
    EXPECT_FALSE(p->failure());

    // A registry of its own, so the handler switch does not affect the fixture's. When no handler
    // can be installed, no chord may stay claimed, as nothing would answer it.
    InProcessHotKeys noHandlers;
    noHandlers.setHandlersAvailable(false);
    PanelShortcut workspaceKey(noHandlers, ShortcutChord{3, ShortcutChord::command}, 7);
    workspaceKey.setAction([] {});
    workspaceKey.registerHotKey();
    EXPECT_FALSE(workspaceKey.registered());
    EXPECT_EQ(workspaceKey.failure(), "The panel shortcut could not be set up. Use the status icon.");
    EXPECT_EQ(noHandlers.registrationCount(), 0u);
}

TEST_F(PanelShortcutTest, RegistersOnlyWithAnActionAndOnlyOnce) {
    PanelShortcut p(hotKeys, ShortcutChord{3, ShortcutChord::command}, 5);
    EXPECT_EQ(p.identifier(), (HotKeyID{PanelShortcut::signature, 5}));
    // Without an action the call claims no chord and installs no handler.
    p.registerHotKey();
    EXPECT_FALSE(p.registered());
    EXPECT_FALSE(p.hasEventHandler());

    p.setAction([] {});
    QSignalSpy registeredSpy(&p, &PanelShortcut::registeredUpdated);
    p.registerHotKey();
    p.registerHotKey();
    EXPECT_TRUE(p.registered());
    EXPECT_EQ(registeredSpy.count(), 1);
    EXPECT_EQ(hotKeys.registrationCount(), 1u);
    EXPECT_EQ(hotKeys.handlerCount(), 1u);

    p.unregisterHotKey();
    p.unregisterHotKey();
    // One registration and one release make two signals; the repeated calls add none. The handler
    // outlasts the release and goes only with removeEventHandler.
    EXPECT_EQ(registeredSpy.count(), 2);
    EXPECT_TRUE(p.hasEventHandler());
    p.removeEventHandler();
    EXPECT_EQ(hotKeys.handlerCount(), 0u);
}

TEST_F(PanelShortcutTest, EachHotKeyAnswersOnlyItsOwnRegisteredId) {
    int firstPresses = 0, secondPresses = 0;
    PanelShortcut first(hotKeys, ShortcutChord{3, ShortcutChord::command}, 2);
    PanelShortcut second(hotKeys, ShortcutChord{4, ShortcutChord::command}, 3);
    first.setAction([&] { ++firstPresses; });
    second.setAction([&] { ++secondPresses; });
    first.registerHotKey();
    second.registerHotKey();

    EXPECT_TRUE(hotKeys.press(3, ShortcutChord::command));
    EXPECT_EQ(firstPresses, 1);
    EXPECT_EQ(secondPresses, 0);
    // Signature and number must both match. The first id has the right signature but the other
    // shortcut's number, the second the right number under a foreign signature.
    EXPECT_FALSE(second.handleHotKey({PanelShortcut::signature, 2}));
    EXPECT_FALSE(first.handleHotKey({fourCharCode("Othr"), 2}));
    EXPECT_FALSE(hotKeys.deliver({PanelShortcut::signature, 9}));

    // Unregistered, it declines even its own id.
    first.unregisterHotKey();
    EXPECT_FALSE(hotKeys.deliver({PanelShortcut::signature, 2}));
    EXPECT_EQ(firstPresses, 1);
}

TEST_F(PanelShortcutTest, DroppingAHotKeyLetsGoOfItsChordAndHandler) {
    {
        auto p = panel();
        p->registerHotKey();
        EXPECT_EQ(hotKeys.registrationCount(), 1u);
    }
    // The destructor has to undo both steps, since a handler left in the registry would be called
    // on a destroyed shortcut.
    EXPECT_EQ(hotKeys.registrationCount(), 0u);
    EXPECT_EQ(hotKeys.handlerCount(), 0u);
    EXPECT_FALSE(hotKeys.deliver({PanelShortcut::signature, 1}));
}

TEST_F(PanelShortcutTest, AnActionMayEndItsOwnHotKey) {
    auto p = std::make_unique<PanelShortcut>(hotKeys, ShortcutChord{3, ShortcutChord::command}, 2);
    // The action destroys the shortcut that is running it, so nothing on the way back from the
    // action may touch that object. The press still counts as handled.
    p->setAction([&] { p.reset(); });
    p->registerHotKey();
    EXPECT_TRUE(hotKeys.press(3, ShortcutChord::command));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(hotKeys.registrationCount(), 0u);
}

}  // namespace
}  // namespace tonlark
