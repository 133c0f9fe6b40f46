/*
 * Checks how a workspace turns stored chords into hot keys, numbers them, reports those that fail
 * and routes presses to callbacks, groups and scenes. The fixture saves its data first, because
 * the workspace loads it when constructed. A test then calls registerShortcuts, which builds the
 * whole set anew, and looks at both the workspace and the in-process service it shares with the
 * panel shortcut. Registration takes effect only while shortcuts are active.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <vector>

#include "core/StoredJson.h"
#include "library/MixerWorkspace.h"
#include "library/PanelShortcut.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/hotkeys/InProcessHotKeys.h"
#include "platform/hotkeys/UnavailableHotKeys.h"

namespace tonlark {
namespace {

constexpr std::uint32_t cmd = ShortcutChord::command;
// The failure map is keyed by text ids: a scene or group uses its own id, while listening actions
// and quick mute have fixed ones such as these two.
const std::string masterUpKey = "00000000-0000-0000-0000-000000000105";
const std::string quickMuteKey = "6C0A8BE0-B2E2-43A3-A637-7C71BCE1922E";
const std::string unavailable =
    "This shortcut is unavailable. Another action or app may use it. Choose another combination or retry.";

// The modifier is the same for every chord, so the key code alone tells two chords apart.
ShortcutChord key(std::uint32_t code) { return {code, cmd}; }

// A library with a scene and a group (each with a chord), a scene and a group without one, and
// the quick-mute chord; the workspace switched on for hot keys over an in-process service.
struct WorkspaceShortcutsTest : ::testing::Test {
    // Declared before the workspace and so destroyed after it, because the workspace still lets go
    // of its hot keys when it is destroyed.
    InProcessHotKeys hotKeys;
    MemoryUserDefaults defaults;
    AudioScene scene = AudioScene::make("Focus", {}, {});
    AppGroup group = AppGroup::named("Music");
    std::unique_ptr<MixerWorkspace> workspace;

    void SetUp() override {
        // The chords must be set before the copies below are made. The copies keep the ids, so
        // tests can use scene.id and group.id to find the stored items.
        scene.shortcut = key(10);
        group.shortcut = key(11);
        MixerLibrary library;
        library.scenes = {AudioScene::make("No chord", {}, {}), scene};
        library.groups = {AppGroup::named("Quiet"), group};
        MixerLibraryStore(defaults).save(library);
        writeStoredJson(defaults, "quickMuteShortcut.v1", key(12));
    }
    MixerWorkspace& make(const ListeningSettings& listening = {}) {
        // Saved before the workspace is built, since that is when it reads them. Tests still have
        // to call registerShortcuts themselves, which leaves them time to occupy chords first.
        ListeningSettingsStore(defaults).save(listening);
        workspace = std::make_unique<MixerWorkspace>(defaults, hotKeys);
        workspace->setShortcutsActive(true);
        return *workspace;
    }
    std::vector<std::uint32_t> ids() const {
        std::vector<std::uint32_t> out;
        for (const auto& s : workspace->shortcuts()) out.push_back(s->identifier().id);
        return out;
    }
};

TEST_F(WorkspaceShortcutsTest, ItemsWithAChordGetIdsFromTwoInOrderAndFailuresTakeTheirIdsToo) {
    ListeningSettings listening;
    // Ids follow neither this order nor the alphabet: volumeDown gets 4 and masterUp gets 5.
    listening.shortcuts = {{"masterUp", key(21)}, {"volumeDown", key(20)}};
    auto& w = make(listening);
    hotKeys.holdElsewhere(10, cmd);   // the scene's chord
    hotKeys.holdElsewhere(21, cmd);   // masterUp's chord
    w.registerShortcuts();

    // scene, group, volumeDown, masterUp, quick mute
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{2, 3, 4, 5, 6}));
    // Scene and masterUp failed, yet 2 and 5 stay reserved for them, so the group keeps 3,
    // volumeDown 4 and quick mute 6.
    EXPECT_EQ(hotKeys.registeredID(11, cmd), (HotKeyID{PanelShortcut::signature, 3}));
    EXPECT_EQ(hotKeys.registeredID(20, cmd), (HotKeyID{PanelShortcut::signature, 4}));
    EXPECT_EQ(hotKeys.registeredID(12, cmd), (HotKeyID{PanelShortcut::signature, 6}));
    EXPECT_EQ(w.shortcutFailures(),
              (MixerWorkspace::ShortcutFailures{{scene.id.text(), unavailable}, {masterUpKey, unavailable}}));
}

TEST_F(WorkspaceShortcutsTest, ARebuildReplacesEveryHotKeyAndNotifiesOnlyChangedFailures) {
    auto& w = make();
    hotKeys.holdElsewhere(11, cmd);
    w.registerShortcuts();
    // Three items have chords, but the group's is taken, which leaves two registrations. The
    // failed item keeps its event handler, so there are three handlers.
    EXPECT_EQ(hotKeys.registrationCount(), 2u);
    EXPECT_EQ(hotKeys.handlerCount(), 3u);
    QSignalSpy failuresSpy(&w, &MixerWorkspace::shortcutFailuresUpdated);

    // Nothing has changed, so the counts must stay the same. Old hot keys left behind would add to
    // them, or would block the new ones and show up as failures.
    w.registerShortcuts();
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{2, 3, 4}));
    EXPECT_EQ(hotKeys.registrationCount(), 2u);
    EXPECT_EQ(hotKeys.handlerCount(), 3u);
    EXPECT_EQ(failuresSpy.count(), 0);

    // With the chord free the failure map goes from one entry to none, and that difference is what
    // sends the signal.
    hotKeys.releaseElsewhere(11, cmd);
    w.registerShortcuts();
    EXPECT_TRUE(w.shortcutFailures().empty());
    EXPECT_EQ(failuresSpy.count(), 1);
}

TEST_F(WorkspaceShortcutsTest, AChordAlreadyHeldByThePanelOrAnEarlierItemIsUnavailable) {
    ListeningSettings listening;
    listening.shortcuts = {{"muteApp", key(11)}};  // the group's chord again
    auto& w = make(listening);
    PanelShortcut panel(hotKeys, defaults);
    panel.setAction([] {});
    // The panel takes this chord before the workspace registers anything, so quick mute comes too
    // late. In the same way the group, which is handled before the listening actions, wins chord
    // 11 over muteApp.
    panel.setChord(key(12));  // the quick-mute chord
    ASSERT_TRUE(panel.registered());

    w.registerShortcuts();
    EXPECT_EQ(w.shortcutFailures(),
              (MixerWorkspace::ShortcutFailures{{"00000000-0000-0000-0000-000000000102", unavailable},
                                                {quickMuteKey, unavailable}}));
    EXPECT_EQ(hotKeys.registeredID(12, cmd), panel.identifier());
    panel.unregisterHotKey();
    panel.removeEventHandler();
}

TEST_F(WorkspaceShortcutsTest, EveryHotKeyReportsItsSetUpFailureOnADesktopWithoutTheService) {
    ListeningSettingsStore(defaults).save({});
    // This local hides the message constant of the same name; the text expected here is a
    // different one.
    UnavailableHotKeys unavailable;
    MixerWorkspace w(defaults, unavailable);
    w.setShortcutsActive(true);
    w.registerShortcuts();
    const std::string text = "The panel shortcut could not be set up. Use the status icon.";
    // Just the three items with a chord are listed. The scene and group without one never try to
    // register and so cannot fail.
    EXPECT_EQ(w.shortcutFailures(),
              (MixerWorkspace::ShortcutFailures{{scene.id.text(), text}, {group.id.text(), text}, {quickMuteKey, text}}));
}

TEST_F(WorkspaceShortcutsTest, PressesReachTheListeningActionAndQuickMuteCallbacks) {
    ListeningSettings listening;
    listening.shortcuts = {{"nextOutput", key(30)}, {"masterMute", key(31)}};
    auto& w = make(listening);
    std::vector<ListeningAction> actions;
    int quickMutes = 0, changes = 0;
    w.performListeningAction = [&](ListeningAction a) { actions.push_back(a); };
    w.toggleQuickMute = [&] { ++quickMutes; };
    w.changed = [&] { ++changes; };
    w.registerShortcuts();

    // Pressed in the opposite order to the one they were listed in, so the result shows press
    // order and not registration order.
    EXPECT_TRUE(hotKeys.press(31, cmd));
    EXPECT_TRUE(hotKeys.press(30, cmd));
    EXPECT_TRUE(hotKeys.press(12, cmd));
    EXPECT_EQ(actions, (std::vector{ListeningAction::masterMute, ListeningAction::nextOutput}));
    EXPECT_EQ(quickMutes, 1);
    EXPECT_EQ(changes, 0);
    // Id 1 carries the same signature but lies below the workspace's first id, 2, so no handler
    // claims the event.
    EXPECT_FALSE(hotKeys.deliver({PanelShortcut::signature, 1}));  // not the workspace's
}

TEST_F(WorkspaceShortcutsTest, GroupAndScenePressesToggleTheGroupAndApplyTheScene) {
    auto& w = make();
    w.registerShortcuts();
    EXPECT_TRUE(hotKeys.press(11, cmd));
    // Index 1 because the group without a chord was stored first.
    EXPECT_TRUE(w.library().groups[1].setting.muted);
    EXPECT_TRUE(hotKeys.press(11, cmd));
    EXPECT_FALSE(w.library().groups[1].setting.muted);

    EXPECT_TRUE(hotKeys.press(10, cmd));
    EXPECT_EQ(w.appliedSceneID(), scene.id);
    EXPECT_TRUE(w.sceneUndo());
    // Applying a scene by hot key can be undone but does not raise this counter.
    EXPECT_EQ(w.userSceneApplyTick(), 0);
}

TEST_F(WorkspaceShortcutsTest, NothingIsRegisteredBeforeActivationOrAfterUnregistering) {
    auto& w = make();
    w.setShortcutsActive(false);
    w.registerShortcuts();
    EXPECT_TRUE(w.shortcuts().empty());
    EXPECT_EQ(hotKeys.registrationCount(), 0u);

    w.setShortcutsActive(true);
    hotKeys.holdElsewhere(10, cmd);
    w.registerShortcuts();
    // The list holds failed items too: the scene's chord is taken, yet all three are present.
    ASSERT_EQ(w.shortcuts().size(), 3u);
    w.unregisterShortcuts();
    EXPECT_FALSE(w.shortcutsActive());
    EXPECT_TRUE(w.shortcuts().empty());
    EXPECT_EQ(hotKeys.registrationCount(), 0u);
    EXPECT_EQ(hotKeys.handlerCount(), 0u);
    EXPECT_EQ(w.shortcutFailures().size(), 1u);  // left as it was

    // Unregistering also switched the workspace off, so this call builds an empty set and clears
    // the old failure along with it.
    w.registerShortcuts();  // a later settings change
    EXPECT_EQ(hotKeys.registrationCount(), 0u);
    EXPECT_TRUE(w.shortcutFailures().empty());
}

TEST_F(WorkspaceShortcutsTest, TheQuickMuteChordIsStoredOrRemovedAndRebuildsTheHotKeys) {
    auto& w = make();
    w.registerShortcuts();
    int changes = 0;
    w.changed = [&] { ++changes; };
    QSignalSpy chordSpy(&w, &MixerWorkspace::quickMuteShortcutUpdated);

    // There is no call to registerShortcuts here: the setter itself must free chord 12 and claim
    // chord 40.
    w.setQuickMuteShortcut(key(40));
    EXPECT_EQ(w.quickMuteShortcut(), key(40));
    EXPECT_EQ(readStoredJson<ShortcutChord>(defaults, "quickMuteShortcut.v1"), key(40));
    EXPECT_TRUE(hotKeys.registeredID(40, cmd));
    EXPECT_FALSE(hotKeys.registeredID(12, cmd));

    w.setQuickMuteShortcut(std::nullopt);
    EXPECT_FALSE(defaults.hasObject("quickMuteShortcut.v1"));
    // Quick mute had the last id, 4, so scene and group keep 2 and 3.
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(hotKeys.registrationCount(), 2u);
    EXPECT_EQ(chordSpy.count(), 2);
    EXPECT_EQ(changes, 0);
}

TEST_F(WorkspaceShortcutsTest, DroppingTheWorkspaceLetsGoOfItsHotKeys) {
    // Three chords are registered at this point. Handlers left in the service would outlive the
    // workspace they report to.
    make().registerShortcuts();
    workspace.reset();
    EXPECT_EQ(hotKeys.registrationCount(), 0u);
    EXPECT_EQ(hotKeys.handlerCount(), 0u);
}

}  // namespace
}  // namespace tonlark
