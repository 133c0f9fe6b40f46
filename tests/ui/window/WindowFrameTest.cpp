// The window's frame, sidebar and detail column.
#include "WindowFixture.h"

#include "model/AudioHistory.h"
#include "core/ReviewPrompt.h"
#include "ui/window/MixerWorkspaceState.h"

namespace tonlark::testing {
namespace {

// The table lists all five sections with the mixer last, so the run also checks that the header
// bar and the live mixer come back after sections that hide one or both of them.
TEST_F(WindowTest, EachSidebarRowShowsItsSectionWithTheHeaderBarOnlyOverMixerAndScenes) {
    struct Case {
        MixerSection section;
        const char* title;
        bool headerBar;
    };
    const Case cases[] = {{MixerSection::scenes, "Scenes", true},
                          {MixerSection::automation, "Automation", false},
                          {MixerSection::history, "History", false},
                          {MixerSection::settings, "Settings", false},
                          {MixerSection::mixer, "Mixer", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Rows are named after the numeric value of the section, so reordering MixerSection
        // changes which row the literal names in the other tests, such as sectionRow3, stand for.
        click(item(QStringLiteral("sectionRow%1").arg(static_cast<int>(c.section))));
        EXPECT_EQ(model().mixerSection(), c.section);
        EXPECT_EQ(text("detailTitle"), QString::fromUtf8(c.title));
        EXPECT_EQ(shown("workspaceHeaderBar"), c.headerBar);
        EXPECT_EQ(shown("liveMixer"), c.section == MixerSection::mixer);
    }
}

// Every entry is already out of date when a row is clicked, so the number of entries left tells
// whether that click caused a refresh.
TEST_F(WindowTest, ChoosingHistoryRefreshesItEveryTimeButNoOtherSectionDoes) {
    AudioHistory& history = *model().history();
    history.setEnabled(true);
    // An entry that a refresh prunes once a day has passed.
    auto entryThatExpires = [&] {
        history.record(Uuid::random(), "Player", "Player", world.clock.now(), true);
        // 25 hours are 90000 s, one hour past the day after which a refresh drops the entry.
        world.clock.setNow(world.clock.now().addingSeconds(25 * 3600));
    };
    entryThatExpires();
    click("sectionRow3");
    EXPECT_TRUE(history.entries().empty());
    entryThatExpires();
    // The section value does not change here, so a refresh tied only to a change of section would
    // leave the entry in place.
    click("sectionRow3");  // already the current section
    EXPECT_TRUE(history.entries().empty());
    entryThatExpires();
    click("sectionRow4");
    // The two earlier entries were pruned by the clicks on history, so the one left is the entry
    // just recorded, which the settings row did not touch.
    EXPECT_EQ(history.entries().size(), 1u);
}

TEST_F(WindowTest, ARequestedTagPicksTheSectionWhenTheWindowComesOnScreen) {
    const std::pair<const char*, MixerSection> cases[] = {
        {"groups", MixerSection::mixer},       {"ducking", MixerSection::automation},
        {"listening", MixerSection::settings}, {"shortcut", MixerSection::settings},
        {"history", MixerSection::history},    {"Mixer", MixerSection::mixer},
        {"nonsense", MixerSection::mixer}};
    for (const auto& [tag, section] : cases) {
        SCOPED_TRACE(tag);
        // A tag that names no section falls back to the mixer, as "nonsense" shows.
        EXPECT_EQ(MixerWorkspaceState::sectionForTag(QString::fromUtf8(tag)), section);
    }
    // Without a tag the section the opener set stays.
    model().setMixerSection(MixerSection::scenes);
    // The state object is looked up by its object name below the content item, so renaming it
    // makes the assertion on the next line fail before the pointer is used.
    auto* state = item("mixerWindowContent")->findChild<MixerWorkspaceState*>(QStringLiteral("mixerWorkspaceState"));
    ASSERT_NE(state, nullptr);
    state->applyRequestedSection();
    // No selection has been set yet. The mixer fallback for unknown tags must not apply to a
    // missing tag, or it would replace the scenes section here.
    EXPECT_EQ(model().mixerSection(), MixerSection::scenes);
    state->setSelection(QStringLiteral("ducking"));
    state->applyRequestedSection();
    EXPECT_EQ(model().mixerSection(), MixerSection::automation);
}

TEST_F(WindowTest, TheInspectorButtonOpensTheFirstAppAndClosesWhicheverIsOpen) {
    EXPECT_FALSE(shown("inspectorButton"));  // nothing listed yet
    startDiscovery();
    ASSERT_TRUE(shown("inspectorButton"));
    EXPECT_EQ(item("inspectorButton")->property("helpText").toString(), QStringLiteral("Show app inspector"));
    click("inspectorButton");
    ASSERT_TRUE(model().selectedMixerAppID().has_value());
    EXPECT_EQ(*model().selectedMixerAppID(), model().mixerApps().front().id);
    EXPECT_TRUE(shown("appInspector"));
    EXPECT_EQ(item("inspectorButton")->property("helpText").toString(), QStringLiteral("Hide app inspector"));

    // Selects an app through the model instead of the button. The click after it must close the
    // inspector, not switch it to the first app in the list.
    model().setSelectedMixerAppID(std::string(callsID));
    click("inspectorButton");
    EXPECT_FALSE(model().selectedMixerAppID().has_value());
    EXPECT_FALSE(shown("appInspector"));

    click("sectionRow1");
    EXPECT_FALSE(shown("inspectorButton"));
}

TEST_F(WindowTest, TheSidebarCountsControlledAppsAndItsFooterFollowsDiscovery) {
    EXPECT_EQ(text("footerTitle"), QStringLiteral("Discovery off"));
    EXPECT_EQ(text("footerDetail"), QStringLiteral("Saved edits only"));
    EXPECT_TRUE(shown("enableDiscoveryButton"));
    click("enableDiscoveryButton");
    // Runs what is already due and then moves time on by 1.5 s, before the enabled state and the
    // footer are read.
    world.scheduler.runDue();
    world.advance(1.5);
    EXPECT_TRUE(model().enabled());
    EXPECT_FALSE(shown("enableDiscoveryButton"));
    EXPECT_EQ(text("footerTitle"), QStringLiteral("Discovery active"));
    EXPECT_EQ(text("footerDetail"), QStringLiteral("Monitoring audio"));
    EXPECT_FALSE(within(item("sectionRow0"), "countBadge")->isVisible());
    // Quick mute acts on controlled apps: with none it is not offered.
    EXPECT_FALSE(shown("headerQuickMix"));

    // One controlled app is enough for quick mute to be offered. The second one makes the count 2,
    // and the footer detail changes from "Monitoring audio" to "2 controlled".
    control(playerID);
    EXPECT_TRUE(shown("headerQuickMix"));
    control(callsID);
    EXPECT_EQ(text(within(item("sectionRow0"), "countText")), QStringLiteral("2"));
    EXPECT_EQ(text("footerDetail"), QStringLiteral("2 controlled"));

    model().pauseControl();
    settle();
    // The paused state takes the place of "Discovery active" in the title, although discovery was
    // switched on earlier in the test.
    EXPECT_EQ(text("footerTitle"), QStringLiteral("Control paused"));
}

TEST_F(WindowTest, IndicatorDotsFollowTheAppliedSceneAutomationAndHistory) {
    // The dot is searched for inside its row, because the rows share the object name indicatorDot.
    auto dot = [&](int row) { return within(item(QStringLiteral("sectionRow%1").arg(row)), "indicatorDot")->isVisible(); };
    EXPECT_FALSE(dot(1));
    EXPECT_FALSE(dot(2));
    EXPECT_FALSE(dot(3));
    workspace().saveScene("Evening");
    // Takes the last scene of the library, which relies on saveScene having put the new one at the
    // end.
    workspace().applyUserScene(workspace().library().scenes.back().id);
    workspace().setAutoRestore(true);
    model().history()->setEnabled(true);
    settle();
    EXPECT_TRUE(dot(1));
    EXPECT_TRUE(dot(2));
    EXPECT_TRUE(dot(3));
}

TEST_F(WindowTest, ARecoveryNoticeShowsUnderEverySectionAndRetryOnAShortcutTargetOpensSettings) {
    model().setError(std::string("No app is playing to act on."));
    // The kind of recovery decides which button the notice offers; this one brings the
    // recovery-chooseTarget button clicked below.
    model().setErrorContext(RecoveryKind::shortcutTarget);
    // Covers the section values 0 to 4, so a new section needs a higher bound.
    for (int section = 0; section < 5; ++section) {
        model().setMixerSection(static_cast<MixerSection>(section));
        EXPECT_TRUE(shown("windowRecoveryNotice")) << section;
    }
    model().setMixerSection(MixerSection::mixer);
    click(item("recovery-chooseTarget"));
    EXPECT_FALSE(model().error().has_value());
    EXPECT_EQ(model().mixerSection(), MixerSection::settings);
    EXPECT_FALSE(shown("windowRecoveryNotice"));
}

TEST_F(WindowTest, TheOutputSettingsSheetShowsWhileAskedForAndClosingItTellsTheModel) {
    EXPECT_FALSE(shown("outputSettingsSheet"));
    model().showOutputSettings(true);
    world.advance(0.1);
    settle();
    EXPECT_TRUE(shown("outputSettingsSheet"));
    // The key goes to the window itself, so this checks that closing the sheet by keyboard is
    // written back to the model and does not only hide the item.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model().showsOutputSettings());
}

}  // namespace
}  // namespace tonlark::testing

namespace tonlark::testing {
namespace {

// A user of eight days with three good moments behind them, whom the review policy may ask.
class ReviewTest : public WindowTest {
public:
    // The order matters: the launch is recorded before the clock moves, so it lies 8 * 86400 =
    // 691200 s back when the three good moments are recorded.
    void SetUp() override {
        WindowTest::SetUp();
        TonlarkReviewPrompt::install({"tonlark"}, world.defaults, world.clock, std::string("1.4.0"));
        TonlarkReviewPrompt::recordLaunch();
        world.clock.setNow(world.clock.now().addingSeconds(8 * 86400));
        for (int i = 0; i < 3; ++i) TonlarkReviewPrompt::recordPositiveEvent();
        state = item("mixerWindowContent")->findChild<MixerWorkspaceState*>(QStringLiteral("mixerWorkspaceState"));
        ASSERT_NE(state, nullptr);
        QObject::connect(state, &MixerWorkspaceState::reviewRequested, [this] { ++requests; });
        workspace().saveScene("Evening");
        view->requestActivate();
        // An inactive window blocks the request, so the setup waits until the window really is
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    // The prompt is installed through static calls, so without this its state would reach into the
    // next test.
    void TearDown() override { TonlarkReviewPrompt::uninstall(); }

    void applyScene() {
        workspace().applyUserScene(workspace().library().scenes.back().id);
        settle();
    }

    MixerWorkspaceState* state = nullptr;
    int requests = 0;
};

TEST_F(ReviewTest, ASceneAppliedInTheKeyWindowAsksForARatingTwoSecondsLaterOnce) {
    applyScene();
    // 1.9 s and then 0.2 s bracket the two-second delay: nothing at 1.9 s, one request at 2.1 s.
    world.advance(1.9);
    EXPECT_EQ(requests, 0);
    world.advance(0.2);
    EXPECT_EQ(requests, 1);
    // The request is recorded: the next scene asks nothing.
    applyScene();
    world.advance(2.1);
    EXPECT_EQ(requests, 1);
}

TEST_F(ReviewTest, NoRatingIsAskedForOverTheSheetAnErrorOrAnInactiveWindow) {
    // Each blocker is put in place after the scene was applied, so the conditions have to hold
    // when the two seconds are over, not just at the start.
    const std::function<void()> blockers[] = {
        [&] { model().setShowsOutputSettings(true); },
        [&] { model().setError(std::string("Something failed.")); },
        [&] { state->setWindowActive(false); },
    };
    for (const auto& block : blockers) {
        applyScene();
        block();
        world.advance(2.1);
        EXPECT_EQ(requests, 0);
        // All three conditions are reset after each pass, whichever one was set, so that the next
        // pass does not start with the previous blocker still on.
        model().setShowsOutputSettings(false);
        model().setError(std::nullopt);
        state->setWindowActive(true);
    }
    // None of them used up the request (once the error's quiet period is over).
    world.clock.setNow(world.clock.now().addingSeconds(700));
    applyScene();
    world.advance(2.1);
    EXPECT_EQ(requests, 1);
}

}  // namespace
}  // namespace tonlark::testing

namespace tonlark::testing {
namespace {

TEST_F(WindowTest, TheSessionMenuOpensInsideTheWindowAndItsResetAsksFirst) {
    startDiscovery();
    control(playerID);
    click("sessionMenuButton");
    QQuickItem* reset = item("resetMenuItem");
    ASSERT_NE(reset, nullptr);
    // The item's top edge in window coordinates must not be negative, or the menu would reach
    // above the window.
    EXPECT_GE(reset->mapToScene(QPointF(0, 0)).y(), 0);
    click(reset);
    ASSERT_TRUE(shown("headerResetConfirmation"));
    // Choosing reset only opens the confirmation; the app stays controlled until that is answered.
    EXPECT_TRUE(row(playerID)->controlling());
}

}  // namespace
}  // namespace tonlark::testing
