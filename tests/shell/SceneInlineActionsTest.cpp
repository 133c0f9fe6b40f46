// The scene buttons of the panel's strip: End call, Undo and Diff, each only while it applies.

#include <gtest/gtest.h>

#include <algorithm>

#include "library/MixerWorkspace.h"
#include "shell/PanelFixture.h"

namespace tonlark::testing {
namespace {

// Puts two remembered apps on top of the panel that PanelTest builds, so that scenes have levels
// to store and a calls mix has one app for the call and another beside it. Tests change the
// workspace directly and read the result from the QML items, so each check also covers the
// bindings between the two.
class SceneInlineActionsTest : public PanelTest {
public:
    void SetUp() override {
        PanelTest::SetUp();
        workspace().rememberApp("com.example.player", "Player");
        workspace().rememberApp("com.example.calls", "Calls app");
    }
    MixerWorkspace& workspace() { return model().mixer(); }
    // Takes the first scene whose name matches exactly. A missing name records a failure without
    // ending the test and yields a default Uuid, so the calls that follow still run.
    Uuid sceneID(const char* name) {
        for (const AudioScene& s : workspace().library().scenes) {
            if (s.name == name) return s.id;
        }
        ADD_FAILURE() << "no scene " << name;
        return {};
    }
    // The buttons shown, from the leading edge.
    std::vector<std::string> buttons() {
        std::vector<QQuickItem*> shownButtons;
        for (const char* name : {"endCallButton", "undoSceneButton", "sceneDiffButton"}) {
            if (shown(name)) shownButtons.push_back(item(name));
        }
        // The order comes from the layout, not from the list of names above. Since x is relative
        // to the parent item, the comparison counts on the buttons sharing one parent.
        std::sort(shownButtons.begin(), shownButtons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        std::vector<std::string> texts;
        for (QQuickItem* b : shownButtons) texts.push_back(b->property("text").toString().toStdString());
        return texts;
    }
};

TEST_F(SceneInlineActionsTest, UndoAndDiffFollowTheAppliedSceneAndACallsMixReplacesThem) {
    EXPECT_TRUE(buttons().empty());
    EXPECT_FALSE(shown("sceneInlineActions"));  // nothing to offer takes no space

    // Evening at full volume, Night at 40 %; Evening applied, then its player moved.
    workspace().saveScene("Evening");
    workspace().setVolume("com.example.player", 0.4);
    workspace().saveScene("Night");
    workspace().applyUserScene(sceneID("Evening"));
    EXPECT_EQ(buttons(), (std::vector<std::string>{"Undo"}));
    EXPECT_EQ(item("undoSceneButton")->property("helpText").toString(), QStringLiteral("Undo applying Evening"));
    // 0.5 matches neither Evening's 1.0 nor Night's 0.4, so the mix has drifted from the applied
    // scene while the undo entry is still there.
    workspace().setVolume("com.example.player", 0.5);
    EXPECT_EQ(buttons(), (std::vector<std::string>{"Undo", "Diff"}));
    EXPECT_EQ(item("sceneDiffButton")->property("helpText").toString(), QStringLiteral("View changes to Evening"));

    // Diff lists the changes.
    click("sceneDiffButton");
    ASSERT_TRUE(shown("changesTitle"));
    EXPECT_EQ(text("changesTitle"), QStringLiteral("Changes to Evening"));
    QQuickItem* list = item("changesList");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> lines;
    std::vector<QQuickItem*> queue{list};
    // Walks the visual children breadth first, so a parent's text comes before its children's.
    // Items without a text property give an empty string and are skipped, but their children are
    // still queued.
    while (!queue.empty()) {
        QQuickItem* next = queue.front();
        queue.erase(queue.begin());
        const QString t = next->property("text").toString();
        if (next->isVisible() && !t.isEmpty()) lines.push_back(t.toStdString());
        for (QQuickItem* child : next->childItems()) queue.push_back(child);
    }
    // The first figure is the level stored in Evening, the second the present one. Calls app was
    // not moved and must get no line.
    EXPECT_EQ(lines, (std::vector<std::string>{"Player volume 100% → 50%"}));

    // A Calls mix: only End call, which ends it and brings the others back.
    workspace().configureCallsScene("com.example.calls", "com.example.player");
    workspace().startCallMix(sceneID("Calls"));
    ASSERT_TRUE(workspace().callsSceneID().has_value());
    EXPECT_EQ(buttons(), (std::vector<std::string>{"End call"}));
    EXPECT_FALSE(shown("changesTitle"));  // the list went with its button
    EXPECT_EQ(item("endCallButton")->property("helpText").toString(),
              QStringLiteral("End temporary call mix and restore previous levels"));
    click("endCallButton");
    EXPECT_FALSE(workspace().callsSceneID().has_value());
    // Starting the call dropped the undo entry; the drift stays.
    EXPECT_EQ(buttons(), (std::vector<std::string>{"Diff"}));
}

TEST_F(SceneInlineActionsTest, UndoRevertsTheApplicationAndItsButtonsGo) {
    workspace().saveScene("Evening");
    workspace().setVolume("com.example.player", 0.4);
    workspace().saveScene("Night");
    workspace().applyUserScene(sceneID("Evening"));
    EXPECT_DOUBLE_EQ(workspace().effectiveSetting("com.example.player").volume, 1.0);
    // Goes back to the 0.4 that was in force just before Evening was applied. With nothing left to
    // undo and no drift, the strip ends up empty.
    click("undoSceneButton");
    EXPECT_DOUBLE_EQ(workspace().effectiveSetting("com.example.player").volume, 0.4);
    EXPECT_TRUE(buttons().empty());

    // An undo entry whose scene was deleted offers nothing.
    workspace().applyUserScene(sceneID("Evening"));
    EXPECT_EQ(buttons(), (std::vector<std::string>{"Undo"}));
    workspace().deleteScene(sceneID("Evening"));
    EXPECT_TRUE(buttons().empty());
}

// No scene is applied here: saving Busy is enough to make it the scene that later changes are
// compared with, so Diff is offered once the volumes move.
TEST_F(SceneInlineActionsTest, ALongListOfChangesScrollsInsideThePopover) {
    for (int i = 0; i < 20; ++i) {
        workspace().rememberApp("com.example.app" + std::to_string(i), "App " + std::to_string(i));
    }
    workspace().saveScene("Busy");
    for (int i = 0; i < 20; ++i) workspace().setVolume("com.example.app" + std::to_string(i), 0.2);
    click("sceneDiffButton");
    QQuickItem* list = item("changesList");
    ASSERT_NE(list, nullptr);
    // The list stops growing at 215 and the rest of its 20 changes is reached by scrolling, hence
    // a content height above the item's own and an interactive list.
    EXPECT_DOUBLE_EQ(list->height(), 215.0);
    EXPECT_GT(list->property("contentHeight").toDouble(), 215.0);
    EXPECT_TRUE(list->property("interactive").toBool());
}

}  // namespace
}  // namespace tonlark::testing
