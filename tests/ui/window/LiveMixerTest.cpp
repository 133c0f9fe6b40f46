// The live mixer and its group sections, heard on the simulated speakers.
#include "WindowFixture.h"

namespace tonlark::testing {
namespace {

// Works the mixer's groups through menus, prompts, faders and keys, then checks the stored
// library, the sections on screen and, for mutes and faders, the level on the speakers. SetUp
// discovers both apps, so they are listed before a test makes its first group. Sound tests start
// from chatWithPlayer(), measure a level, change the group and measure again. After a change the
// tests look the group up by index again, and its section by id, so a rename does not lose it.
class LiveMixerTest : public WindowTest {
public:
    void SetUp() override {
        WindowTest::SetUp();
        startDiscovery();
    }
    // Reads the library on each call, so it shows the latest edits; at() throws when there is no
    // such group.
    const AppGroup& group(std::size_t i) { return workspace().library().groups.at(i); }
    QQuickItem* section(const AppGroup& g) { return item(QStringLiteral("groupSection:%1").arg(QString::fromStdString(g.id.text()))); }
    // Opens the "Add group" menu and the "New group" prompt, and types `name`.
    void promptNewGroup(const QString& name) {
        click("addGroupMenuButton");
        click("newGroupItem");
        // A failed assertion ends this helper only; the test that called it goes on.
        ASSERT_TRUE(shown("newGroupPrompt"));
        type(name);
    }
    // The actions button has the same name in each section, so it is looked for inside this
    // group's section.
    void openGroupMenu(const AppGroup& g) { click(within(section(g), "groupActionsButton")); }
    // A group "Chat" holding Player, with Player under control.
    const AppGroup& chatWithPlayer() {
        // Expects a library without groups, since it takes the new group to be at index 0. Player
        // joins the group before control starts, so the group's setting applies from the first
        // sound measured.
        workspace().createGroup("Chat");
        workspace().assignAppToGroup(playerID, group(0).id);
        playOnly(1000);
        control(playerID);
        return group(0);
    }
};

TEST_F(LiveMixerTest, NewGroupTakesATrimmedNameAndRefusesABlankOne) {
    // A space and a tab count as blank too, not just an empty field.
    promptNewGroup(QStringLiteral("  \t "));
    EXPECT_FALSE(item("promptConfirm")->isEnabled());
    QTest::keyClick(view.get(), Qt::Key_Return);  // Return does nothing of its own
    settle();
    EXPECT_TRUE(workspace().library().groups.empty());
    click("promptCancel");

    promptNewGroup(QStringLiteral("  Games night  "));
    ASSERT_TRUE(item("promptConfirm")->isEnabled());
    click("promptConfirm");
    ASSERT_EQ(workspace().library().groups.size(), 1u);
    EXPECT_EQ(group(0).name, "Games night");
    EXPECT_TRUE(shown("ungroupedBlock"));
    // The heading is "Other apps" as soon as a group exists, even an empty one; without groups it
    // is "Apps".
    EXPECT_EQ(text(within(item("ungroupedEyebrow"), "title")), QStringLiteral("Other apps"));
    // A new prompt starts empty.
    click("addGroupMenuButton");
    click("newGroupItem");
    EXPECT_EQ(text("promptField"), QString());
}

TEST_F(LiveMixerTest, StarterGroupsAppearAsSectionsWithTheirSymbols) {
    click("addGroupMenuButton");
    click("starterGroupsItem");
    ASSERT_EQ(workspace().library().groups.size(), 5u);
    // In the order in which the starter groups are stored, as the loop pairs them by index.
    const char* symbols[] = {"gamecontroller.fill", "person.wave.2.fill", "music.note", "globe", "folder.fill"};
    for (std::size_t i = 0; i < 5; ++i) {
        QQuickItem* s = section(group(i));
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(within(s, "groupSymbol")->property("symbol").toString(), QString::fromUtf8(symbols[i]));
        EXPECT_EQ(text(within(s, "memberCount")), QStringLiteral("0"));
        EXPECT_TRUE(within(s, "groupEmptyText")->isVisible());
    }
}

TEST_F(LiveMixerTest, RenameStoresTheTrimmedNameAndRefusesABlankOne) {
    workspace().createGroup("Chat");
    openGroupMenu(group(0));
    click("renameItem");
    ASSERT_TRUE(shown("renamePrompt"));
    EXPECT_EQ(text("promptField"), QStringLiteral("Chat"));
    // Sets the field directly to replace the name filled in beforehand; typed keys would be added
    // to it.
    item("promptField")->setProperty("text", QStringLiteral("   "));
    settle();
    EXPECT_FALSE(item("promptConfirm")->isEnabled());
    item("promptField")->setProperty("text", QStringLiteral("  Voice room "));
    click("promptConfirm");
    EXPECT_EQ(group(0).name, "Voice room");
    EXPECT_EQ(text(within(section(group(0)), "groupName")), QStringLiteral("Voice room"));
}

TEST_F(LiveMixerTest, CollapsingHidesTheMembersAndSurvivesAChangeOfTheGroup) {
    workspace().createGroup("Chat");
    workspace().assignAppToGroup(playerID, group(0).id);
    workspace().assignAppToGroup(callsID, group(0).id);
    QQuickItem* s = section(group(0));
    EXPECT_EQ(text(within(s, "memberCount")), QStringLiteral("2"));
    EXPECT_TRUE(within(s, "groupMembers")->isVisible());
    click(within(s, "collapseButton"));
    EXPECT_FALSE(within(s, "groupMembers")->isVisible());
    EXPECT_EQ(within(s, "chevron")->property("symbol").toString(), QStringLiteral("chevron.right"));
    // An edited copy with the same id, so updateGroup changes this group and does not add another.
    AppGroup renamed = group(0);
    renamed.name = "Calls and music";
    workspace().updateGroup(renamed);
    settle();
    // The very same item, so the section was updated in place. The collapsed state has to survive
    // that update.
    EXPECT_EQ(section(group(0)), s);
    EXPECT_FALSE(within(s, "groupMembers")->isVisible());
}

TEST_F(LiveMixerTest, MutingAGroupSilencesItsMembersOnTheSpeakers) {
    const AppGroup& chat = chatWithPlayer();
    const double before = heardLeftDB();
    // Makes sure Player is audible to begin with; otherwise the silence below would prove nothing
    // about the mute.
    ASSERT_GT(before, -40);
    click(within(section(chat), "groupMuteButton"));
    EXPECT_TRUE(group(0).setting.muted);
    // heardDB() reports −200 for complete silence, well under this limit.
    EXPECT_LT(heardLeftDB(), -100);
    EXPECT_EQ(within(section(group(0)), "groupMuteButton")->property("accessibilityLabel").toString(),
              QStringLiteral("Unmute Chat"));
    click(within(section(group(0)), "groupMuteButton"));
    EXPECT_NEAR(heardLeftDB(), before, 0.5);
}

TEST_F(LiveMixerTest, ATimedMuteSilencesTheGroupUntilItsNoticeEndsIt) {
    const AppGroup& chat = chatWithPlayer();
    const double before = heardLeftDB();
    openGroupMenu(chat);
    click("muteQuarterHourItem");
    // A timed mute is filed under the group's id, which is how the model's list is searched here.
    const auto target = AppModel::MuteTarget::group(group(0).id);
    ASSERT_TRUE(model().timedMutes().contains(target));
    EXPECT_LT(heardLeftDB(), -100);
    QQuickItem* notice = within(section(group(0)), "groupTimedMuteNotice");
    ASSERT_TRUE(notice->isVisible());
    EXPECT_TRUE(text(within(notice, "timedMuteText")).startsWith(QStringLiteral("Muted until ")));
    // Ends the mute early, without waiting for its time to run out. Both the timed entry and the
    // group's muted flag must go, or the group would stay silent.
    click(notice);
    EXPECT_FALSE(model().timedMutes().contains(target));
    EXPECT_FALSE(group(0).setting.muted);
    EXPECT_NEAR(heardLeftDB(), before, 0.5);
}

TEST_F(LiveMixerTest, TheGroupFaderScalesItsMembersAndKeepsWhatChangedMeanwhile) {
    const AppGroup& chat = chatWithPlayer();
    const double before = heardLeftDB();
    QQuickItem* fader = within(section(chat), "groupFader");
    // A hot key mutes the group and someone renames it after the section was built.
    workspace().toggleGroupMute(group(0).id);
    // Copied after the first toggle, so the copy carries the mute and updateGroup does not undo
    // it.
    AppGroup renamed = group(0);
    renamed.name = "Chat room";
    workspace().updateGroup(renamed);
    workspace().toggleGroupMute(group(0).id);
    // The third toggle in all: muted, unmuted, muted again. The fader must therefore write its
    // volume without clearing the mute or bringing back the old name.
    workspace().toggleGroupMute(group(0).id);
    settle();
    keys(fader, Qt::Key_Left, 50);  // 100 % -> 50 %
    EXPECT_NEAR(group(0).setting.volume, 0.5, 1e-9);
    EXPECT_EQ(group(0).name, "Chat room");
    EXPECT_TRUE(group(0).setting.muted);
    EXPECT_EQ(text(within(section(group(0)), "groupPercent")), QStringLiteral("50%"));
    // Unmuted before measuring, since a muted group would be silent at any volume.
    workspace().toggleGroupMute(group(0).id);
    // The gain is the volume squared: half volume is a quarter of the amplitude.
    EXPECT_NEAR(heardLeftDB() - before, 20 * std::log10(0.25), 0.5);
}

TEST_F(LiveMixerTest, AnUnchangedFaderValueIsNotSavedAgain) {
    workspace().createGroup("Chat");
    QQuickItem* fader = within(section(group(0)), "groupFader");
    const int writes = world.defaults.writeCount();
    // The press leaves the value at its upper end, so there is nothing to save and the count must
    // not grow.
    keys(fader, Qt::Key_Right);  // already at 100 %
    EXPECT_EQ(world.defaults.writeCount(), writes);
}

TEST_F(LiveMixerTest, DeletingAGroupListsItsMembersAmongTheOtherApps) {
    workspace().createGroup("Chat");
    workspace().assignAppToGroup(playerID, group(0).id);
    workspace().assignAppToGroup(callsID, group(0).id);
    // With both apps in the group there is nothing left to list outside it.
    EXPECT_FALSE(shown("ungroupedBlock"));
    openGroupMenu(group(0));
    click("deleteItem");
    ASSERT_TRUE(shown("deletePrompt"));
    EXPECT_EQ(text("confirmTitle"), QStringLiteral("Delete Chat?"));
    click("confirmAction");
    EXPECT_TRUE(workspace().library().groups.empty());
    EXPECT_TRUE(shown("ungroupedBlock"));
    EXPECT_EQ(text(within(item("ungroupedEyebrow"), "title")), QStringLiteral("Apps"));
    EXPECT_EQ(text(within(item("ungroupedEyebrow"), "count")), QStringLiteral("2"));
}

TEST_F(LiveMixerTest, ARequestedGroupScrollsToTheTopEvenWhenAskedForWhileHidden) {
    workspace().addStarterGroups();
    // A sixth group, adding to the content below the third so that it can be scrolled up to the
    // top edge.
    workspace().createGroup("Late");
    const Uuid music = workspace().library().groups.at(2).id;
    model().setMixerSection(MixerSection::settings);
    settle();
    // The request waits in the model until the mixer is on screen again, so it has to be made
    // before the section changes back.
    model().setMixerGroupToReveal(music);  // another screen asks while the mixer is not shown
    model().setMixerSection(MixerSection::mixer);
    auto* scroller = item("mixerScroller");
    ASSERT_NE(scroller, nullptr);
    auto atTop = [&](const AppGroup& g) {
        // Scrolling may take several frames, so the position is polled for up to 3 s. The section
        // counts as at the top within one pixel of the scroller's edge.
        return QTest::qWaitFor([&] {
            settle();
            return std::fabs(section(g)->mapToItem(scroller, QPointF(0, 0)).y()) < 1;
        }, 3000);
    };
    EXPECT_TRUE(atTop(group(2)));
    // The request is cleared once it has been carried out, so it does not pull the list back
    // later.
    EXPECT_FALSE(model().mixerGroupToReveal().has_value());
    // Shows that the list really scrolled and that the section was not at the top from the start.
    EXPECT_GT(scroller->property("contentY").toDouble(), 0);

    // While shown: the first group comes back to the top.
    model().setMixerGroupToReveal(group(0).id);
    EXPECT_TRUE(atTop(group(0)));
    EXPECT_FALSE(model().mixerGroupToReveal().has_value());
}

}  // namespace
}  // namespace tonlark::testing
