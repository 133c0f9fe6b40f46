/*
 * Drives the panel on a simulated machine, mostly by clicking items found by name, and checks what
 * the panel shows, what the model says and how often the fixture's callbacks ran. Each test gets a
 * fresh fixture that starts the shell and opens the panel, so the callback counters start at zero
 * but add up within a test. A test first brings the model into the state it needs, and the items
 * are then read after the window has been settled and drawn. The rules that need no window are
 * checked last, through static functions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "library/PanelShortcut.h"
#include "model/MixerSection.h"
#include "shell/PanelFixture.h"

namespace tonlark::testing {
namespace {

// All five cases run on one panel, so each has to start from a known state: resetControl() turns
// discovery off before a case, and compact mode is switched back after it. The cleanup case comes
// last because that state outlasts a case.
TEST_F(PanelTest, TheContentFollowsDiscoveryPauseAndCleanup) {
    const struct {
        const char* name;
        std::function<void(PanelTest&)> setUp;
        const char* content;
        const char* badge;  // null: no badge
        bool notice;
    } cases[] = {
        {"discovery off", [](PanelTest&) {}, "permissionIntro", nullptr, false},
        {"live", [](PanelTest& t) { t.startDiscovery(); }, "audioSections", "Live", false},
        {"live, compact",
         [](PanelTest& t) {
             t.startDiscovery();
             t.panel->setCompact(true);
         },
         "compactMixer", "Live", false},
        {"paused",
         [](PanelTest& t) {
             t.startDiscovery();
             t.model().pauseControl();
         },
         "pausedBanner", "Paused", false},
        {"cleanup required",
         [](PanelTest& t) {
             t.startDiscovery();
             t.model().requireCleanup("Teardown failed.");
             t.shell.world.scheduler.runDue();
         },
         "permissionIntro", nullptr, true},
    };
    // Every view named in the content column must be listed here. A view missing from this list
    // would never be looked up, and its case would pass without it as long as the listed ones were
    // absent.
    const char* contents[] = {"permissionIntro", "audioSections", "compactMixer", "pausedBanner"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model().resetControl();  // starts each case with discovery off and nothing paused
        c.setUp(*this);
        ShellWorld::settle();
        // The content's place holds only the chosen view (some are still empty places).
        for (const char* name : contents) EXPECT_EQ(item(name) != nullptr, std::string(name) == c.content) << name;
        EXPECT_EQ(shown("stateBadge"), c.badge != nullptr);
        if (c.badge) {
            EXPECT_EQ(text("stateBadge"), QString::fromLatin1(c.badge));
        }
        EXPECT_EQ(shown("recoveryNotice"), c.notice);
        EXPECT_TRUE(shown("panelHeader"));
        EXPECT_TRUE(shown("panelFooter"));
        EXPECT_EQ(root()->width(), 428);
        // Failed EXPECTs don't leave the loop body, so this runs after every case and the next one
        // begins in the full layout.
        panel->setCompact(false);
    }
}

TEST_F(PanelTest, TheSettingsPageReplacesTheMainPageAndBackReturns) {
    click("settingsButton");
    EXPECT_TRUE(controller->panelNavigation().showingSettings());
    EXPECT_TRUE(shown("panelSettingsMenu"));
    EXPECT_FALSE(shown("panelHeader"));
    EXPECT_FALSE(shown("panelFooter"));
    // Compares only the first 8 characters, "Tonlark " with its space, because the rest depends on
    // the version.
    EXPECT_EQ(text("versionText").left(8), QStringLiteral("Tonlark "));

    // Errors show on the main page only.
    model().setError(std::string("Something failed."));
    ShellWorld::settle();
    EXPECT_FALSE(shown("recoveryNotice"));

    click("backButton");
    EXPECT_FALSE(controller->panelNavigation().showingSettings());
    EXPECT_TRUE(shown("panelHeader"));
    // The error was set while the settings page was open and isn't set again, so this also shows
    // that it was kept until the main page returned.
    EXPECT_TRUE(shown("recoveryNotice"));
}

TEST_F(PanelTest, TheDensityChoiceSwitchesTheContentAtOnceAndPersists) {
    startDiscovery();
    EXPECT_NE(item("audioSections"), nullptr);
    click("settingsButton");
    click("compactDensity");
    EXPECT_TRUE(panel->compact());
    // The stored value is optional, so this fails both when nothing was written and when false
    // was.
    EXPECT_EQ(shell.world.defaults.boolean(MixerPanel::compactKey), std::optional<bool>(true));
    click("backButton");
    EXPECT_NE(item("compactMixer"), nullptr);
    EXPECT_EQ(item("audioSections"), nullptr);

    MixerPanel relaunched;  // a new panel reads the stored choice
    relaunched.setModelObject(&model());
    EXPECT_TRUE(relaunched.compact());
}

// Shows one notice for each kind in the table and clicks Diagnostics in all five, so the counter
// ends at 5. The loop breaks only after the last case's click, which is why that one counts too.
TEST_F(PanelTest, TheRecoveryNoticeOffersTheActionsOfEachKind) {
    const struct {
        RecoveryKind kind;
        std::vector<std::string> buttons;
        bool danger;
    } cases[] = {
        {RecoveryKind::general, {"Retry", "Diagnostics"}, false},
        {RecoveryKind::audioAccess, {"Sound settings", "Retry", "Diagnostics"}, false},
        {RecoveryKind::interrupted, {"Dismiss", "Diagnostics"}, false},
        {RecoveryKind::shortcutTarget, {"Choose target…", "Dismiss", "Diagnostics"}, false},
        {RecoveryKind::restartRequired, {"Quit Tonlark", "Diagnostics"}, true},  // last: the cleanup state stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The kind is reached in three ways: by requiring cleanup, by the error text alone for an
        // interrupted session, and by setting the context after the error for the rest.
        if (c.kind == RecoveryKind::restartRequired) {
            model().requireCleanup("Teardown failed.");
        } else if (c.kind == RecoveryKind::interrupted) {
            model().setError(std::string(AppModel::previousSessionText));
        } else {
            model().setError(std::string("Something failed."));
            model().setErrorContext(c.kind);
        }
        ShellWorld::settle();
        // Stops here when no notice shows, because recoveryButtons() and the icon check below use
        // the found items without a null test.
        ASSERT_TRUE(shown("recoveryNotice"));
        EXPECT_EQ(recoveryButtons(), c.buttons);
        EXPECT_EQ(item("noticeIcon")->property("symbol").toString(),
                  c.danger ? QStringLiteral("xmark.octagon.fill") : QStringLiteral("exclamationmark.triangle.fill"));
        click("recovery-diagnostics");
        if (c.kind == RecoveryKind::restartRequired) break;  // the cleanup state stays for the process
        model().setError(std::nullopt);
    }
    EXPECT_EQ(diagnosticsShown, 5);
}

TEST_F(PanelTest, OnTheUsersOwnAudioSystemThereIsNoDemoNotice) { EXPECT_FALSE(shown("demoNotice")); }

class DemoPanelTest : public PanelTest {
public:
    void SetUp() override {
        // Has to be set before the base SetUp, which starts the shell and opens the panel; after
        // it the panel would already have been built without the flag.
        shell.world.demo = true;
        PanelTest::SetUp();
    }
};

TEST_F(DemoPanelTest, SaysThatItRunsOnADemoSystemBecauseNoPipeWireServerAnswered) {
    ASSERT_TRUE(shown("demoNotice"));
    EXPECT_EQ(text("demoNotice"), QStringLiteral("Demo system: no PipeWire server answered, so Tonlark plays a "
                                                 "simulated desktop. Nothing you change here is saved."));
}

TEST_F(PanelTest, RecoveryActionsActOnTheModelAtTheMomentOfTheClick) {
    // Sound settings opens the desktop's sound settings and leaves the error.
    model().setError(std::string("No access."));
    model().setErrorContext(RecoveryKind::audioAccess);
    ShellWorld::settle();
    click("recovery-privacy");
    EXPECT_EQ(privacyOpened, 1);
    EXPECT_TRUE(model().error().has_value());

    // Retry restarts discovery, which clears the error.
    click("recovery-retry");
    EXPECT_TRUE(model().enabled());
    EXPECT_FALSE(model().error().has_value());
    EXPECT_FALSE(shown("recoveryNotice"));

    // A shortcut with no target: choosing one clears the error and opens the mixer's settings.
    model().setError(std::string("No app to act on."));
    model().setErrorContext(RecoveryKind::shortcutTarget);
    ShellWorld::settle();
    click("recovery-chooseTarget");
    EXPECT_FALSE(model().error().has_value());
    EXPECT_EQ(model().mixerSection(), MixerSection::settings);
    EXPECT_EQ(mixerShown, 1);

    // Retry reads the kind when clicked: an error that became a shortcut error opens the settings.
    model().setError(std::string("Something failed."));
    // The step before left the section at settings. Without moving it away first, the section
    // check after the retry would pass even if the retry did nothing.
    model().setMixerSection(MixerSection::mixer);
    ShellWorld::settle();
    model().setErrorContext(RecoveryKind::shortcutTarget);
    // Called directly because a click can't make this case: click() settles the window first, and
    // the notice of a shortcut error has no Retry button to press.
    panel->retryRecovery();
    EXPECT_EQ(model().mixerSection(), MixerSection::settings);
    EXPECT_FALSE(model().error().has_value());

    // Interrupted: Dismiss clears the notice.
    model().setError(std::string(AppModel::previousSessionText));
    ShellWorld::settle();
    click("recovery-dismiss");
    EXPECT_FALSE(model().error().has_value());
}

TEST_F(PanelTest, QuitFromTheRecoveryNoticeRestoresAudioBeforeTheProgramEnds) {
    startDiscovery();
    ASSERT_FALSE(shell.world.audioIsIdle());
    model().requireCleanup("Teardown failed.");
    shell.world.scheduler.runDue();
    ShellWorld::settle();
    click("recovery-quit");
    EXPECT_EQ(shell.terminations, 1);
    EXPECT_FALSE(model().enabled());
    EXPECT_FALSE(model().isPolling());
}

TEST_F(PanelTest, PauseResumeAndAConfirmedReset) {
    // Discovery off: the pause button shows, disabled.
    EXPECT_TRUE(shown("pauseControlButton"));
    EXPECT_FALSE(item("pauseControlButton")->isEnabled());
    EXPECT_FALSE(shown("resumeControlButton"));

    startDiscovery();
    EXPECT_TRUE(item("pauseControlButton")->isEnabled());
    click("pauseControlButton");
    EXPECT_TRUE(model().controlPaused());
    EXPECT_FALSE(model().enabled());
    EXPECT_TRUE(shown("resumeControlButton"));
    EXPECT_FALSE(shown("pauseControlButton"));

    // The banner's Resume resumes as well.
    click("resumeButton");
    EXPECT_FALSE(model().controlPaused());
    EXPECT_TRUE(model().enabled());
    // Paused again because both answers to the reset question need it: Cancel must leave the pause
    // in place and confirming must end it.
    click("pauseControlButton");
    ASSERT_TRUE(model().controlPaused());

    // The menu's item asks first; Cancel changes nothing.
    click("sessionMenuButton");
    QQuickItem* reset = item("resetMenuItem");
    ASSERT_NE(reset, nullptr);
    EXPECT_TRUE(reset->isVisible());
    click(reset);
    ASSERT_TRUE(shown("resetConfirmation"));
    EXPECT_EQ(text("confirmationTitle"), QStringLiteral("Restore normal audio?"));
    click("cancelResetButton");
    EXPECT_FALSE(shown("resetConfirmation"));
    EXPECT_TRUE(model().controlPaused());

    // Confirming clears the paused state too: the first control is Pause again, disabled.
    click("sessionMenuButton");
    click(item("resetMenuItem"));
    click("confirmResetButton");
    // Reset differs from Resume in the second value: both end the pause, but Resume turns
    // discovery on and reset leaves it off.
    EXPECT_FALSE(model().controlPaused());
    EXPECT_FALSE(model().enabled());
    EXPECT_FALSE(shown("resetConfirmation"));
    EXPECT_TRUE(shown("pauseControlButton"));
    EXPECT_FALSE(item("pauseControlButton")->isEnabled());
}

// Each Escape closes one thing. The first goes to the open menu and leaves the panel up; the
// second finds no menu and closes the panel.
TEST_F(PanelTest, EscapeClosesAnOpenMenuFirstAndThenThePanel) {
    click("sessionMenuButton");
    ASSERT_TRUE(shown("resetMenuItem"));
    QTest::keyClick(controller->panelWindow(), Qt::Key_Escape);
    ShellWorld::settle();
    EXPECT_FALSE(shown("resetMenuItem"));
    EXPECT_TRUE(controller->panelShown());
    // From here on only the controller is asked: click() would open the panel again by itself.
    QTest::keyClick(controller->panelWindow(), Qt::Key_Escape);
    EXPECT_FALSE(controller->panelShown());
}

TEST_F(PanelTest, TheIntroductionStartsDiscoveryThroughTheMixerWindow) {
    EXPECT_TRUE(shown("enableDiscoveryButton"));
    EXPECT_FALSE(shown("sampleMixButton"));  // no screen module here provides the sample mix
    click("enableDiscoveryButton");
    EXPECT_EQ(mixerShown, 1);
    EXPECT_EQ(model().mixerSection(), MixerSection::mixer);
    EXPECT_TRUE(model().enabled());
}

// The counter adds up, 1 and then 2. click() opens the panel again when it is closed, so a button
// that closes it doesn't stop the next click.
TEST_F(PanelTest, TheHeaderAndFooterOpenTheMixerWindowsSections) {
    click("mixerButton");
    EXPECT_EQ(mixerShown, 1);
    EXPECT_EQ(model().mixerSection(), MixerSection::mixer);
    click("historyButton");
    EXPECT_EQ(mixerShown, 2);
    EXPECT_EQ(model().mixerSection(), MixerSection::history);
}

TEST_F(PanelTest, TheSettingsPageRowsReachTheirTargets) {
    click("settingsButton");
    const struct {
        const char* row;
        std::optional<MixerSection> section;
    } rows[] = {
        {"openMixerRow", MixerSection::mixer},
        {"mixerSettingsRow", MixerSection::settings},
        {"historyRow", MixerSection::history},
    };
    int windows = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        // Set anew for every row, so the loop works whether or not a row leaves the settings page.
        controller->panelNavigation().setShowingSettings(true);
        click(r.row);
        EXPECT_EQ(mixerShown, ++windows);
        EXPECT_EQ(model().mixerSection(), *r.section);
    }
    controller->panelNavigation().setShowingSettings(true);
    click("privacySettingsRow");
    EXPECT_EQ(privacyOpened, 1);
    click("diagnosticsButton");
    EXPECT_EQ(diagnosticsShown, 1);
    click("supportRow");
    click("privacyPolicyRow");
    click("makerRow");
    // Must stop on a wrong count, since entries are then read by index. They come in click order:
    // support, privacy policy, maker; the last is only counted.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/support/")));
    EXPECT_TRUE(opened[1].endsWith(QStringLiteral("/privacy/")));
    EXPECT_FALSE(shown("shortcutWarning"));  // the panel shortcut is registered
}

TEST_F(PanelTest, AFailedPanelShortcutShowsItsFailureAndRetryRegistersAgain) {
    PanelShortcut& shortcut = *model().panelShortcut();
    ASSERT_TRUE(shortcut.registered());
    const ShortcutChord chord = shortcut.chord();
    // Another application takes the chord while the shortcut is off; switching it on fails.
    shortcut.setEnabled(false);
    shell.world.hotKeys.holdElsewhere(chord.keyCode, chord.modifiers);
    shortcut.setEnabled(true);
    ASSERT_TRUE(shortcut.failure().has_value());

    controller->panelNavigation().setShowingSettings(true);
    ASSERT_TRUE(shown("shortcutWarning"));
    // Searches the object tree rather than using item(), which walks visual items only and would
    // miss a tip that isn't one.
    QObject* tip = root()->findChild<QObject*>(QStringLiteral("shortcutFailureTip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->property("text").toString(), PanelShortcut::unavailableText());
    EXPECT_EQ(tip->property("text").toString(), QString::fromStdString(*shortcut.failure()));  // unchanged

    // Retry while the chord is still taken: the warning stays.
    click("retryShortcutRow");
    EXPECT_FALSE(shortcut.registered());
    EXPECT_TRUE(shown("shortcutWarning"));

    // The chord is free again: Retry registers it and the warning goes.
    shell.world.hotKeys.releaseElsewhere(chord.keyCode, chord.modifiers);
    click("retryShortcutRow");
    EXPECT_TRUE(shortcut.registered());
    EXPECT_TRUE(shortcut.enabled());
    EXPECT_FALSE(shown("shortcutWarning"));
    EXPECT_TRUE(shell.world.hotKeys.press(chord.keyCode, chord.modifiers));  // the panel's hot key works
}

// Static functions, so no shell is started. The expected heights fit 34 plus 74 per row with a cap
// of 184: one row gives 108, two give 182, and three would give 256 but stop at 184, as do nine.
// Zero rows is a case of its own, 0 and not 34.
TEST(MixerPanelRules, PinnedListHeightAndVersionText) {
    EXPECT_EQ(MixerPanel::pinnedListHeightFor(0), 0);
    EXPECT_EQ(MixerPanel::pinnedListHeightFor(1), 108);
    EXPECT_EQ(MixerPanel::pinnedListHeightFor(2), 182);
    EXPECT_EQ(MixerPanel::pinnedListHeightFor(3), 184);
    EXPECT_EQ(MixerPanel::pinnedListHeightFor(9), 184);
    EXPECT_EQ(MixerPanel::versionTextFor(QString()), QStringLiteral("Tonlark Development"));
    EXPECT_EQ(MixerPanel::versionTextFor(QStringLiteral("1.4.0")), QStringLiteral("Tonlark 1.4.0"));
}

}  // namespace
}  // namespace tonlark::testing
