// The shortcut editor through its item tree: every kind of row sets, changes, switches off and
// retries its chord through the workspace (or the panel's hot key), and shows a refusal's text.
#include <gtest/gtest.h>

#include <QVariantMap>
#include <functional>

#include "SettingsScreens.h"
#include "library/MixerWorkspace.h"
#include "library/PanelShortcut.h"
#include "model/AppModel.h"

namespace tonlark::testing {
namespace {

constexpr std::uint32_t controlAlt = ShortcutChord::control | ShortcutChord::option;
// The chord a row takes when it is switched on: Ctrl+Alt+D. The panel holds the same one from the
// start, so a workspace row that is switched on runs into a refusal first.
constexpr ShortcutChord proposal{2, controlAlt};

// Adds the steps of the shortcut editor to the settings screen. A test prepares the stored
// settings in world if it needs to, then calls start() and then showEditor(); the row helpers find
// nothing before that.
class Editor : public SettingsScreen {
public:
    AppModel& start() {
        AppModel& model = world.makeModel();
        // As the status-icon controller wires them: the panel's hot key and the workspace's are live.
        model.panelShortcut()->setAction([] {});
        // The panel registers before the workspace does and so gets Ctrl+Alt+D; the refusals
        // expected below depend on this order.
        model.panelShortcut()->registerHotKey();
        model.mixer().setShortcutsActive(true);
        model.mixer().registerShortcuts();
        return model;
    }
    void showEditor(AppModel& model) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(show("ShortcutEditor.qml", {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}},
                       QSize(640, 1400)),
                  nullptr);
    }
    // The key is the row's kind, followed by an id where there are several of that kind:
    // "quickMute", "action:volumeUp", "scene:" or "group:" with the id, or "panel".
    QQuickItem* row(const QString& key) { return item(QStringLiteral("shortcutRow-") + key); }
    void toggle(const QString& key) {
        SCOPED_TRACE(key.toStdString());
        // The rows share the item name "shortcutSwitch", so the search starts at the row and not
        // at the window.
        click(child(row(key), "shortcutSwitch"));
    }
    // What the row's edit popover sends when the user picks a key or modifiers.
    void pick(const QString& key, ShortcutChord chord) {
        QQuickItem* target = row(key);
        ASSERT_NE(target, nullptr);
        // The map has the two fields that ShortcutKeys::fromValue reads back into a chord.
        const QVariant value = QVariantMap{{QStringLiteral("keyCode"), chord.keyCode},
                                           {QStringLiteral("modifiers"), chord.modifiers}};
        // Raises the row's signal directly, without opening the popover. The argument is passed as
        // a QVariant to match the signal's parameter; the call returns false if no such signature
        // exists, and the assertion then stops the step.
        ASSERT_TRUE(QMetaObject::invokeMethod(target, "updateChord", Q_ARG(QVariant, value)));
        settle();
    }
    QString failure(const QString& key) {
        QQuickItem* text = child(row(key), "shortcutFailureText");
        // A text item that exists but is hidden counts as no failure, so an empty string means
        // that the user sees none.
        return text && shown(text) ? text->property("text").toString() : QString();
    }
    bool showsOff(const QString& key) { return shown(child(row(key), "shortcutOff")); }
    bool registered(ShortcutChord chord) const {
        return world.hotKeys.registeredID(chord.keyCode, chord.modifiers).has_value();
    }
};

TEST(ShortcutEditor, EveryWorkspaceRowSetsChangesSwitchesOffAndRetriesItsChord) {
    Editor editor;
    AppModel& model = editor.start();
    MixerWorkspace& mixer = model.mixer();
    mixer.addPresetScene(ScenePreset::focus);
    mixer.createGroup("Music");
    // The scene and the group are copied, so the names compared at the end are those from before
    // the edits.
    const AudioScene scene = mixer.library().scenes.front();
    const AppGroup group = mixer.library().groups.front();
    editor.showEditor(model);

    struct Case {
        QString key;
        // A function and not a value, because each check must read the chord as it is at that
        // moment.
        std::function<std::optional<ShortcutChord>()> stored;
        // No code occurs twice in the table, so a chord found registered can't come from another
        // row.
        std::uint32_t key1, key2;  // two key codes of its own
    };
    const Case cases[] = {
        {QStringLiteral("quickMute"), [&] { return mixer.quickMuteShortcut(); }, 46, 45},
        {QStringLiteral("action:volumeUp"),
         [&]() -> std::optional<ShortcutChord> {
             const auto& chords = mixer.listening().shortcuts;
             const auto found = chords.find("volumeUp");
             // An action without a chord has no entry in the map.
             return found == chords.end() ? std::nullopt : std::optional(found->second);
         },
         32, 34},
        {QStringLiteral("scene:") + QString::fromStdString(scene.id.text()),
         [&] { return mixer.library().scenes.front().shortcut; }, 18, 19},
        {QStringLiteral("group:") + QString::fromStdString(group.id.text()),
         [&] { return mixer.library().groups.front().shortcut; }, 20, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        ASSERT_NE(editor.row(c.key), nullptr);
        EXPECT_FALSE(c.stored());
        EXPECT_TRUE(editor.showsOff(c.key));

        // Switched on, the row proposes Control-Alt-D, which the panel already holds.
        editor.toggle(c.key);
        // The proposal is stored even though the panel's registration keeps it from being
        // registered.
        EXPECT_EQ(c.stored(), proposal);
        EXPECT_EQ(editor.failure(c.key), PanelShortcut::unavailableText());

        const ShortcutChord changed{c.key1, controlAlt};
        editor.pick(c.key, changed);
        EXPECT_EQ(c.stored(), changed);
        // A free chord registers at once, and the refusal's text goes without Retry.
        EXPECT_TRUE(editor.registered(changed));
        EXPECT_EQ(editor.failure(c.key), QString());
        EXPECT_FALSE(editor.showsOff(c.key));

        editor.toggle(c.key);
        EXPECT_FALSE(c.stored());
        EXPECT_FALSE(editor.registered(changed));
        EXPECT_TRUE(editor.showsOff(c.key));

        // Another program holds the chord; once it lets go, Retry registers it.
        const ShortcutChord held{c.key2, controlAlt};
        editor.world.hotKeys.holdElsewhere(held.keyCode, held.modifiers);
        // Switching on proposes Ctrl+Alt+D again, not the chord from before, so the held chord has
        // to be picked afterwards.
        editor.toggle(c.key);
        editor.pick(c.key, held);
        EXPECT_EQ(editor.failure(c.key), PanelShortcut::unavailableText());
        editor.world.hotKeys.releaseElsewhere(held.keyCode, held.modifiers);
        // The chord is already stored, so Retry needs no new pick; it has to come after the
        // release, or the chord would be refused again.
        editor.click("retryShortcutsButton");
        EXPECT_EQ(editor.failure(c.key), QString());
        EXPECT_TRUE(editor.registered(held));
        // Leaves the row off, so that its chord is gone before the next row has its turn.
        editor.toggle(c.key);
    }
    // The rows never touched the others' chords, the scene's and group's other fields included.
    EXPECT_EQ(mixer.library().scenes.front().name, scene.name);
    EXPECT_EQ(mixer.library().groups.front().name, group.name);
}

// Unlike the workspace rows, which lose their chord when switched off, the panel keeps its chord
// beside a separate enabled flag, and both are kept in the defaults.
TEST(ShortcutEditor, ThePanelRowKeepsItsChordWhenSwitchedOffAndProposesTheDefaultWhenOn) {
    Editor editor;
    AppModel& model = editor.start();
    PanelShortcut& panel = *model.panelShortcut();
    editor.showEditor(model);
    const QString key = QStringLiteral("panel");

    const ShortcutChord changed{40, controlAlt};
    editor.pick(key, changed);
    EXPECT_EQ(panel.chord(), changed);
    EXPECT_TRUE(editor.registered(changed));
    EXPECT_TRUE(editor.world.defaults.hasObject(std::string(PanelShortcut::chordKey)));

    editor.toggle(key);
    EXPECT_FALSE(panel.enabled());
    // Off means not enabled and not registered; the chord itself is still the changed one.
    EXPECT_EQ(panel.chord(), changed);
    EXPECT_FALSE(editor.registered(changed));
    EXPECT_TRUE(editor.showsOff(key));
    EXPECT_EQ(editor.world.defaults.boolean(std::string(PanelShortcut::enabledKey)), false);

    editor.toggle(key);
    EXPECT_TRUE(panel.enabled());
    // Switching on doesn't bring back the kept chord, key 40, but sets the proposal, key 2.
    EXPECT_EQ(panel.chord(), proposal);
    EXPECT_TRUE(editor.registered(proposal));

    // A refused chord shows its text; Retry registers it once the other program lets go.
    const ShortcutChord held{37, controlAlt};
    editor.world.hotKeys.holdElsewhere(held.keyCode, held.modifiers);
    editor.pick(key, held);
    EXPECT_EQ(editor.failure(key), PanelShortcut::unavailableText());
    editor.world.hotKeys.releaseElsewhere(held.keyCode, held.modifiers);
    editor.click("retryShortcutsButton");
    EXPECT_EQ(editor.failure(key), QString());
    EXPECT_TRUE(editor.registered(held));
}

TEST(ShortcutEditor, WithoutScenesOrGroupsOnlyRetryFollowsTheActions) {
    Editor editor;
    AppModel& model = editor.start();
    // The test says nothing unless the library starts empty, so this is asserted before the editor
    // is shown.
    ASSERT_TRUE(model.mixer().library().scenes.empty());
    ASSERT_TRUE(model.mixer().library().groups.empty());
    editor.showEditor(model);
    for (const char* name : {"scenesBlock", "scenesDivider", "groupsBlock", "groupsDivider"})
        EXPECT_FALSE(editor.shown(name)) << name;
    EXPECT_TRUE(editor.shown("retryShortcutsButton"));

    // Added while the editor is open: the block and its divider must appear without showing the
    // screen again.
    model.mixer().addPresetScene(ScenePreset::gaming);
    EXPECT_TRUE(editor.shown("scenesBlock"));
    EXPECT_TRUE(editor.shown("scenesDivider"));
}

TEST(ShortcutEditor, AStoredTargetNoLongerInTheLibraryStaysSelectedUntilTheUserChoosesAnother) {
    Editor editor;
    // Stored before start(), so that the model is made with these settings already in place.
    editor.world.storeListening([](ListeningSettings& s) {
        s.shortcutApp = "com.example.gone";
        s.volumeStep = 0.07;
    });
    AppModel& model = editor.start();
    editor.showEditor(model);
    QQuickItem* target = editor.item("targetPicker");
    QQuickItem* step = editor.item("stepPicker");
    EXPECT_EQ(editor.child(target, "pickerValue")->property("text").toString(),
              QStringLiteral("Previously selected app (unavailable)"));
    // A step of 0.07 matches no entry of the picker, so no entry is selected and the text is
    // empty; the stored value isn't rounded to a neighbour.
    EXPECT_EQ(step->property("currentIndex").toInt(), -1);
    EXPECT_EQ(editor.child(step, "pickerValue")->property("text").toString(), QString());

    editor.click(editor.child(target, "pickerButton"));
    // Entries of different menus share their names, so the one shown now is looked up.
    editor.click(editor.shownItem("pickerEntry-0"));  // the open menu's first entry
    // "Foreground app" is stored as no app at all.
    EXPECT_EQ(model.mixer().listening().shortcutApp, std::nullopt);
    // The entry for the missing app was there only while it was selected; after another choice it
    // is gone.
    EXPECT_EQ(target->property("entries").toStringList(), QStringList{QStringLiteral("Foreground app")});

    editor.click(editor.child(step, "pickerButton"));
    editor.click(editor.shownItem("pickerEntry-3"));
    // Positions count from 0, so entry 3 is the fourth step, 0.1.
    EXPECT_DOUBLE_EQ(model.mixer().listening().volumeStep, 0.1);
    EXPECT_EQ(step->property("currentIndex").toInt(), 3);

    // The open menu takes the keys: Escape closes it and chooses nothing.
    editor.click(editor.child(step, "pickerButton"));
    // Without proof that the menu is open, the check for null after Escape would pass for a menu
    // that never opened.
    ASSERT_NE(editor.shownItem("pickerEntry-3"), nullptr);
    QTest::keyClick(&editor.window, Qt::Key_Escape);
    EXPECT_EQ(editor.shownItem("pickerEntry-3"), nullptr);
    EXPECT_EQ(step->property("currentIndex").toInt(), 3);
}

}  // namespace
}  // namespace tonlark::testing
