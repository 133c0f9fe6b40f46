/*
 * Drives the tray item's controller through a simulated shell and checks what the user would meet:
 * the panel and its page, where windows land, what the icon says and what is left after stopping.
 * Each test builds its own ShellWorld, whose start() hands out the controller and whose tray, hot
 * keys and clock take the place of the desktop's. Showing the panel is queued for a later turn of
 * the event loop, so tests act, call ShellWorld::settle() and then look. A check made before
 * settle() is about the queued state itself.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QWindow>

#include "library/MixerWorkspace.h"
#include "library/PanelShortcut.h"
#include "model/AudioHistory.h"
#include "shell/MixerPanelNavigation.h"
#include "shell/StatusIcon.h"
#include "shell/ShellWorld.h"

namespace tonlark::testing {
namespace {

// Taken from the default chord, so these presses still reach the panel's hot key if the default
// changes.
constexpr std::uint32_t panelKey = PanelShortcut::defaultChord.keyCode;
constexpr std::uint32_t panelModifiers = PanelShortcut::defaultChord.modifiers;

// One step of a click sequence: L left click, R right click, H the panel hot key, T the toggle
// command, Q the queued work runs, M the mixer window opens.
void play(ShellWorld& shell, const std::string& steps) {
    // Only Q settles the queued work. A sequence that ends without it, such as "L", leaves the
    // show pending for the caller to check.
    for (char step : steps) {
        switch (step) {
        case 'L': shell.tray.click(StatusClick::primary); break;
        case 'R': shell.tray.click(StatusClick::secondary); break;
        case 'H': shell.world.hotKeys.press(panelKey, panelModifiers); break;
        case 'T': shell.controller->togglePanel(); break;
        case 'Q': ShellWorld::settle(); break;
        case 'M': shell.controller->showMixer(); break;
        // FAIL() returns from play() only, so the caller goes on to its own checks after an
        // unknown step.
        default: FAIL() << "unknown step " << step;
        }
    }
}

// The hot key toggles just as a left click does: in "LHQ" the L queues a show, H cancels it and Q
// finds nothing to open. A right click does not toggle: "RQRQ" ends with the settings page open,
// where "LQL" ends closed.
TEST(MenuBarController, ClicksTheHotKeyAndQueuedShowsFollowTheTable) {
    enum class Panel { closed, main, settings };
    const struct {
        const char* steps;
        Panel panel;
        bool pending;
    } cases[] = {
        {"", Panel::closed, false},
        {"L", Panel::closed, true},        // the show waits for the next turn
        {"LQ", Panel::main, false},
        {"LLQ", Panel::closed, false},     // the second click cancels the queued show
        {"LQL", Panel::closed, false},
        {"RQ", Panel::settings, false},
        {"LRQ", Panel::main, false},       // the earlier queued show wins
        {"LQRQ", Panel::settings, false},  // open on the main page: closes, then the settings page
        {"RQRQ", Panel::settings, false},
        {"HQ", Panel::main, false},
        {"HQH", Panel::closed, false},
        {"LHQ", Panel::closed, false},
        {"TQ", Panel::main, false},
        {"LQM", Panel::closed, false},     // a window opening closes the panel
        {"LMQ", Panel::closed, false},     // and cancels a queued show
    };
    // A new ShellWorld for each case keeps one sequence's panel, page and queued show out of the
    // next.
    for (const auto& c : cases) {
        ShellWorld shell;
        shell.start();
        play(shell, c.steps);
        // The page is asked for only while the panel is shown, since the navigation may hold a
        // page for a closed panel too.
        const Panel panel = !shell.controller->panelShown()                                ? Panel::closed
                            : shell.controller->panelNavigation().showingSettings() ? Panel::settings
                                                                                    : Panel::main;
        EXPECT_EQ(panel, c.panel) << c.steps;
        EXPECT_EQ(shell.controller->pendingPanelShow(), c.pending) << c.steps;
    }
}

// Each refused call breaks one condition of the call that would be taken: the panel is shown, no
// modifier is held, the key is Escape, the target is the panel's own window and no modal window is
// open. Changing one at a time shows that each condition counts by itself.
TEST(MenuBarController, EscapeGoesBackFromTheSettingsPageThenClosesOnlyWhenEveryCheckHolds) {
    ShellWorld shell;
    MenuBarController& c = shell.start();
    QWindow* panel = c.panelWindow();
    EXPECT_FALSE(c.handlePanelKey(Qt::Key_Escape, {}, panel));  // not shown
    play(shell, "RQ");
    ASSERT_TRUE(c.panelShown());

    for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        EXPECT_FALSE(c.handlePanelKey(Qt::Key_Escape, held, panel)) << held;
    }
    EXPECT_FALSE(c.handlePanelKey(Qt::Key_Return, {}, panel));
    EXPECT_FALSE(c.handlePanelKey(Qt::Key_Escape, {}, nullptr));
    QQuickView other;
    EXPECT_FALSE(c.handlePanelKey(Qt::Key_Escape, {}, &other));
    {
        // The key is aimed at the panel itself, yet an open modal window is enough to refuse it.
        // The scope destroys the alert before the panel is used again.
        QWindow alert;  // a modal window of the program
        alert.setModality(Qt::ApplicationModal);
        alert.setTransientParent(panel);
        alert.show();
        EXPECT_FALSE(c.handlePanelKey(Qt::Key_Escape, {}, panel));
    }
    // None of the refused keys may have had an effect, neither closing the panel nor leaving the
    // settings page.
    EXPECT_TRUE(c.panelShown());
    EXPECT_TRUE(c.panelNavigation().showingSettings());
    // The closed alert took the focus with it, which counts as a click elsewhere: open again.
    ShellWorld::settle();
    play(shell, "RQ");
    ASSERT_TRUE(c.panelShown());

    // Through the program's key handling: the settings page goes back, then the panel closes.
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_TRUE(c.panelShown());
    EXPECT_FALSE(c.panelNavigation().showingSettings());
    // Qt sets the keypad flag to tell where a key sits, so it must not block Escape as the four
    // held modifiers above do.
    QTest::keyClick(panel, Qt::Key_Escape, Qt::KeypadModifier);
    EXPECT_FALSE(c.panelShown());
}

TEST(MenuBarController, AClickElsewhereClosesTheShownPanelButLeavesAQueuedShow) {
    ShellWorld shell;
    MenuBarController& c = shell.start();
    play(shell, "LQ");
    ASSERT_TRUE(c.panelShown());
    c.handleOutsideClick();
    EXPECT_TRUE(c.panelShown());  // closes on the next turn
    ShellWorld::settle();
    EXPECT_FALSE(c.panelShown());

    // The panel is closed here, so L only queues a show, and the outside click must leave it
    // queued. There is no settle() before the check, because that would run the show and end the
    // pending state.
    play(shell, "L");
    c.handleOutsideClick();
    EXPECT_TRUE(c.pendingPanelShow());
}

TEST(MenuBarController, ThePanelSitsUnderTheItemElseByThePointerElseAtTheTopRight) {
    // QRect::right() is left + width - 1, so this screen's last column is 1279. A panel pushed
    // back from the right edge ends exactly there.
    const QRect screen(0, 0, 1280, 800);
    const QSize panel(340, 200);
    const std::optional<QPoint> noPointer;
    // The item wins over the pointer at (5, 5). Its integer centre is (1000 + 1023) / 2 = 1011,
    // and 1011 less half the panel's width, 170, gives 841. The top is the item's height 24 plus a
    // gap of 4.
    EXPECT_EQ(MenuBarController::panelPlacement(panel, QRect(1000, 0, 24, 24), QPoint(5, 5), screen),
              QRect(841, 28, 340, 200));
    // Near the edge it stays on the screen; an item at the bottom gets the panel above it.
    EXPECT_EQ(MenuBarController::panelPlacement(panel, QRect(1250, 0, 24, 24), noPointer, screen).right(), 1279);
    // Below the item there is no room, so the top is 776 - 4 - 200 = 572. The centre is 611, which
    // gives 611 - 170 = 441.
    EXPECT_EQ(MenuBarController::panelPlacement(panel, QRect(600, 776, 24, 24), noPointer, screen),
              QRect(441, 572, 340, 200));
    // Where the host does not tell: by the pointer, below it at the top and above it at the bottom.
    EXPECT_EQ(MenuBarController::panelPlacement(panel, std::nullopt, QPoint(300, 12), screen), QRect(130, 17, 340, 200));
    // The pointer is centred on like an item: 700 - 170 = 530. Above it the top is 790 - 4 - 200 =
    // 586; in the case before, below it, the top is 12 + 1 + 4 = 17, as for an item one pixel
    // high.
    EXPECT_EQ(MenuBarController::panelPlacement(panel, std::nullopt, QPoint(700, 790), screen),
              QRect(530, 586, 340, 200));
    // With neither item nor pointer the panel keeps a gap of 4 from the top and right edges: 1280
    // - 340 - 4 = 936.
    EXPECT_EQ(MenuBarController::panelPlacement(panel, std::nullopt, noPointer, screen), QRect(936, 4, 340, 200));
    // The corner is measured from the given screen's own origin, so a second screen to the right
    // of the first gets the panel on itself, at x 1960.
    EXPECT_EQ(MenuBarController::panelPlacement(panel, std::nullopt, noPointer, QRect(1280, 0, 1024, 768)),
              QRect(1280 + 1024 - 4 - 340, 4, 340, 200));
    // A panel taller than the screen is given the screen's height, less the gaps.
    EXPECT_EQ(MenuBarController::panelHeightLimit(QRect(0, 30, 640, 370)), 362);
}

TEST(MenuBarController, WindowsOpenInsideTheScreensAvailableArea) {
    const QMargins titleBar(1, 20, 1, 5);  // openbox's frame, in pixels
    // Windows are centred in the room that the frame leaves, and cut where they are larger. In the
    // last case the frame takes 25 of 800 rows; the 700 high window leaves 75 of the other 775, 38
    // of them above it, so y is 20 + 38 = 58. In the case before, the width is 1280 - 1 - 1 =
    // 1278.
    const struct {
        QSize wanted;
        QRect area;
        QMargins frame;
        QRect placed;
    } cases[] = {
        {{1060, 700}, {0, 0, 1280, 800}, {}, {110, 50, 1060, 700}},
        {{1060, 700}, {0, 28, 640, 372}, {}, {0, 28, 640, 372}},  // a scale of 2 on 1280 x 800, below a panel
        {{580, 560}, {1280, 0, 1024, 400}, {}, {1280 + 222, 0, 580, 400}},
        // With the frame: the window gives up the frame's room.
        {{1280, 744}, {0, 27, 1280, 773}, titleBar, {1, 49, 1278, 744}},
        {{1060, 700}, {0, 0, 1280, 800}, titleBar, {110, 58, 1060, 700}},
    };
    for (const auto& c : cases) {
        const QRect placed = MenuBarController::windowPlacement(c.wanted, c.area, c.frame);
        EXPECT_EQ(placed, c.placed) << c.wanted.width();
        // A placed window is not enough by itself: grown by its frame it must still lie inside the
        // area, or the title bar could end up out of reach.
        EXPECT_TRUE(c.area.contains(placed.marginsAdded(c.frame)));
    }
}

TEST(MenuBarController, StartWiresTheOpenersAndBothKindsOfHotKeys) {
    ShellWorld shell;
    // Stored before start(), so that the chord is already in the settings when the hot keys are
    // registered.
    shell.world.storeListening([](ListeningSettings& s) {
        s.shortcuts[std::string(rawValue(ListeningAction::masterUp))] = ShortcutChord{34, ShortcutChord::control};
    });
    MenuBarController& c = shell.start();
    AppModel& model = shell.model();
    EXPECT_TRUE(model.panelShortcut()->registered());
    // Both kinds of hot key carry the same signature, and the second part of the ID tells them
    // apart. Here it is the panel's; the stored chord below gets the first workspace ID.
    EXPECT_EQ(shell.world.hotKeys.registeredID(panelKey, panelModifiers),
              (HotKeyID{PanelShortcut::signature, PanelShortcut::panelID}));
    EXPECT_TRUE(model.mixer().shortcutsActive());
    EXPECT_EQ(shell.world.hotKeys.registeredID(34, ShortcutChord::control),
              (HotKeyID{PanelShortcut::signature, PanelShortcut::firstWorkspaceID}));
    EXPECT_EQ(shell.tray.toolTip(), QStringLiteral("Tonlark"));
    EXPECT_FALSE(shell.tray.icon().isNull());

    // These calls go to the model, not to the controller. That windows appear shows that start()
    // connected the model's openers.
    model.openMixer(MixerSection::settings);
    ASSERT_NE(c.mixerWindow(), nullptr);
    EXPECT_TRUE(c.mixerWindow()->isVisible());
    model.showHistory();
    EXPECT_EQ(model.mixerSection(), MixerSection::history);
    model.showDiagnostics();
    ASSERT_NE(c.diagnosticsWindow(), nullptr);
    EXPECT_TRUE(c.diagnosticsWindow()->isVisible());
}

TEST(MenuBarController, AClosedMixerWindowIsKeptForAWhileThenReleasedAndReopensWhereItWas) {
    ShellWorld shell;
    MenuBarController& c = shell.start();
    // A short lifetime lets the test see the release without a long wait.
    c.setClosedWindowLifetime(std::chrono::milliseconds(30));
    AppModel& model = shell.model();
    model.showMixer();
    QQuickView* window = c.mixerWindow();
    ASSERT_NE(window, nullptr);
    // The test screen is smaller than the window's own size: it is made to fit.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The checks below are about fitting to a narrow screen, so they mean something only if the
    // screen really is narrower than the window's own size.
    ASSERT_LT(area.width(), MenuBarController::mixerSize.width());
    // Two pixels are allowed for the sides of a window frame, which takes its room from the
    // window.
    EXPECT_LE(std::abs(window->width() - area.width()), 2);
    EXPECT_EQ(window->height(), MenuBarController::mixerSize.height());
    EXPECT_EQ(window->minimumSize(), MenuBarController::mixerMinimumSize.boundedTo(area.size()));
    EXPECT_EQ(window->title(), QStringLiteral("Tonlark"));
    const QPoint placed = window->position();
    window->close();
    model.showMixer();  // soon after: the same window
    EXPECT_EQ(c.mixerWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->position(), placed);
    // Twice the lifetime: a release still due from the close above would have happened by now and
    // taken the open window with it.
    QTest::qWait(60);
    EXPECT_EQ(c.mixerWindow(), window);  // an open window is never released

    // A size and position unlike the computed placement, so that the reopened window can match
    // them only if they were remembered.
    window->resize(950, 640);
    window->setPosition(QPoint(10, 20));
    const QRect moved(window->position(), window->size());
    window->close();
    // After this the old pointer is dangling, so the window is fetched again before use.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.mixerWindow() == nullptr; }, 2000));
    model.showMixer();
    window = c.mixerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(QRect(window->position(), window->size()), moved);
    window->close();
    // The window was closed under the short lifetime and is shown again at once with the normal
    // one restored. It must be the same object, and it stays open for the key checks below.
    c.setClosedWindowLifetime(MenuBarController::closedWindowLifetime);
    model.showMixer();
    EXPECT_EQ(c.mixerWindow(), window);

    auto* title = window->rootObject()->findChild<QQuickItem*>(QStringLiteral("sectionTitle"));
    ASSERT_NE(title, nullptr);
    // In Qt a window's shortcuts work only while the window is active, so keys sent earlier could
    // be lost.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Control with comma leads to the settings and Control with 0 back to the mixer. The title is
    // checked as well, to show that the visible page follows the model's section.
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(model.mixerSection(), MixerSection::settings);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Settings"));
    QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(model.mixerSection(), MixerSection::mixer);
}

TEST(MenuBarController, TheDiagnosticsWindowShowsAFreshReportAndIsReleasedWhenItCloses) {
    ShellWorld shell;
    MenuBarController& c = shell.start();
    c.showDiagnostics();
    QQuickView* window = c.diagnosticsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Tonlark diagnostics"));
    EXPECT_EQ(window->minimumSize(), MenuBarController::diagnosticsMinimumSize);
    const QString first = window->rootObject()->property("report").toString();
    EXPECT_EQ(first, QString::fromStdString(shell.model().supportSnapshot()));
    // A marker no real report would equal. Comparing two real reports would prove nothing, since
    // an unchanged system may give the same text twice.
    window->rootObject()->setProperty("report", QStringLiteral("stale"));
    c.showDiagnostics();  // shown again while open: a fresh report in the same window
    EXPECT_EQ(c.diagnosticsWindow(), window);
    EXPECT_NE(window->rootObject()->property("report").toString(), QStringLiteral("stale"));

    // Unlike the mixer window, this one is not kept for a lifetime after closing: one settle() is
    // enough for the controller to drop it. The next call has to build a new window.
    window->close();
    ShellWorld::settle();
    EXPECT_EQ(c.diagnosticsWindow(), nullptr);
    c.showDiagnostics();
    ASSERT_NE(c.diagnosticsWindow(), nullptr);
    EXPECT_TRUE(c.diagnosticsWindow()->isVisible());
}

TEST(MenuBarController, ThePanelsButtonsReachTheOpenerInstalledAtTheMomentOfTheClick) {
    ShellWorld shell;
    MenuBarController& c = shell.start();
    play(shell, "LQ");
    int calls = 0;
    // The panel already exists here. If its button had kept the opener found when it was built,
    // this counter would stay at 0.
    shell.model().showDiagnostics = [&calls] { ++calls; };  // installed after the panel was built
    c.showPanel(true);  // the buttons are on the settings page
    auto* button = c.panelWindow()->rootObject()->findChild<QObject*>(QStringLiteral("diagnosticsButton"));
    ASSERT_NE(button, nullptr);
    // Emits the button's signal by name, which needs no mouse position and does not depend on the
    // layout.
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_EQ(calls, 1);

    auto* quit = c.panelWindow()->rootObject()->findChild<QObject*>(QStringLiteral("quitButton"));
    ASSERT_NE(quit, nullptr);
    QMetaObject::invokeMethod(quit, "clicked");
    // The shell counts requests to quit instead of ending the process, so the test can go on to
    // check that quitting also turned the model off.
    EXPECT_EQ(shell.terminations, 1);
    EXPECT_FALSE(shell.model().enabled());
}

TEST(MenuBarController, TheItemsOwnMenuOpensThePanelsSettingsTheMixerOrQuits) {
    ShellWorld shell;
    MenuBarController& c = shell.start();
    // The comparison covers the order of the entries as well as their wording.
    EXPECT_EQ(shell.tray.menuTexts(), (QStringList{QString::fromUtf8("Panel settings\u2026"),
                                                   QStringLiteral("Open Mixer"), QStringLiteral("Quit Tonlark")}));
    ASSERT_TRUE(shell.tray.choose(MenuBarController::panelSettingsText()));
    ShellWorld::settle();
    EXPECT_TRUE(c.panelShown());
    EXPECT_TRUE(c.panelNavigation().showingSettings());

    ASSERT_TRUE(shell.tray.choose(MenuBarController::openMixerText()));
    // No settle() comes before this check: opening the mixer closes the panel at once, while the
    // panel's own opening above had to wait for a turn.
    EXPECT_FALSE(c.panelShown());
    ASSERT_NE(c.mixerWindow(), nullptr);
    EXPECT_TRUE(c.mixerWindow()->isVisible());
    EXPECT_EQ(shell.model().mixerSection(), MixerSection::mixer);

    ASSERT_TRUE(shell.tray.choose(MenuBarController::quitText()));
    EXPECT_EQ(shell.terminations, 1);
    EXPECT_FALSE(shell.model().enabled());
}

TEST(MenuBarController, APanelCutToTheScreensHeightScrollsItsList) {
    ShellWorld shell;
    MenuBarController& c = shell.start();
    // Discovery and half a second of simulated time fill the list. Without rows the panel might be
    // no higher than 320, and the limit below would cut nothing.
    shell.model().startMonitoring();
    shell.world.scheduler.runDue();
    shell.world.advance(0.5);
    play(shell, "LQ");
    ASSERT_TRUE(c.panelShown());
    QQuickItem* frame = c.panelWindow()->rootObject();
    auto* list = frame->findChild<QQuickItem*>(QStringLiteral("sectionsScroll"));
    ASSERT_NE(list, nullptr);
    const int natural = c.panelWindow()->height();
    ASSERT_GT(natural, 320);

    // The limit is set on the root item, and the window takes the new height only after the queued
    // layout work. A content height above the list's own height is what gives it something to
    // scroll.
    frame->setProperty("maximumHeight", 320);
    ShellWorld::settle();
    EXPECT_EQ(c.panelWindow()->height(), 320);
    EXPECT_GT(list->property("contentHeight").toDouble(), list->height());
    // A limit far above the content must not stretch the panel: it returns to its natural height,
    // not to 5000.
    frame->setProperty("maximumHeight", 5000);
    ShellWorld::settle();
    EXPECT_EQ(c.panelWindow()->height(), natural);
}

TEST(MenuBarController, TheIconFollowsDiscoveryHistoryAndLevelWithOneUpdatePerBurst) {
    ShellWorld shell;
    shell.start();
    AppModel& model = shell.model();
    EXPECT_EQ(shell.tray.accessibleValue(), QStringLiteral("Sound discovery off"));
    model.history()->setEnabled(true);  // shows only while discovery runs
    ShellWorld::settle();
    EXPECT_EQ(shell.tray.toolTip(), QStringLiteral("Tonlark"));
    EXPECT_EQ(shell.tray.accessibleLabel(), QStringLiteral("Tonlark audio controls"));

    model.startMonitoring();
    shell.world.scheduler.runDue();
    shell.world.advance(0.5);
    // The level must be above zero, or the value checked below would not show that the icon
    // follows incoming sound.
    ASSERT_GT(model.statusActivityLevel(), 0);
    ShellWorld::settle();
    EXPECT_EQ(shell.tray.toolTip(), QString::fromUtf8("Tonlark \u2014 saving recent audio history"));
    EXPECT_EQ(shell.tray.accessibleLabel(), QStringLiteral("Tonlark, saving recent audio history"));
    EXPECT_EQ(shell.tray.accessibleValue(),
              QStringLiteral("Incoming audio activity %1 of 4").arg(model.statusActivityLevel()));

    // Switching the history off removes the badge; several changes in one turn give one update.
    const int before = shell.tray.iconChanges();
    // Three changes that end with the history off, so the final state differs from the badge shown
    // now and one redraw is due.
    model.history()->setEnabled(false);
    model.history()->setEnabled(true);
    model.history()->setEnabled(false);
    EXPECT_EQ(shell.tray.iconChanges(), before);  // asynchronous
    ShellWorld::settle();
    EXPECT_EQ(shell.tray.iconChanges(), before + 1);
    EXPECT_EQ(shell.tray.toolTip(), QStringLiteral("Tonlark"));
}

// The order inside stop() cannot be seen once it has returned, so the state is recorded twice
// while it runs: when the model reports that it is off, and when the tray item is removed.
TEST(MenuBarController, StopTearsDownInOrderAndShutsTheModelDownBeforeTheItemGoes) {
    ShellWorld shell;
    // Stored before start(), so that the model comes up enabled once the simulated clock has moved
    // on.
    shell.world.storeListening([](ListeningSettings& s) { s.masterEnabled = true; });
    MenuBarController& c = shell.start();
    AppModel& model = shell.model();
    shell.world.scheduler.runDue();
    shell.world.advance(1.2);
    // Needed for the first recording: it is made when the model changes to off, which a model
    // already off would not report.
    ASSERT_TRUE(model.enabled());
    c.showMixer();
    c.showDiagnostics();
    play(shell, "LQ");
    ASSERT_TRUE(c.panelShown());
    play(shell, "L");  // closes
    play(shell, "L");  // queues a show that stop cancels

    // What had happened when the model stopped monitoring, and when the item went.
    struct Seen {
        // Every flag starts at the value that fails its check, so a recording that was never made
        // cannot pass by accident.
        bool recorded = false;
        bool monitors = true, windows = true, panel = true, hotKeys = true, handlers = true, openers = true,
             itemRemoved = true, shortcutsActive = true, modelRunning = true;
    } atShutdown, atRemoval;
    auto record = [&](Seen& seen) {
        seen.recorded = true;
        seen.monitors = c.monitorsInstalled();
        // The mixer window can be asked even after it closed, because it is kept for its lifetime.
        // The diagnostics window is released on closing, so it may be null here.
        seen.windows = c.mixerWindow()->isVisible() || (c.diagnosticsWindow() && c.diagnosticsWindow()->isVisible());
        seen.panel = c.panelShown() || c.pendingPanelShow();
        seen.hotKeys = shell.world.hotKeys.registrationCount() > 0;
        seen.handlers = shell.world.hotKeys.handlerCount() > 0;
        seen.shortcutsActive = model.mixer().shortcutsActive();
        seen.itemRemoved = shell.tray.removed();
        seen.modelRunning = model.enabled();
        // Calls the model's opener and looks for a change. If it were still connected, the hidden
        // window would appear; a window already visible would show no change, which is why
        // `windows` is checked too.
        const bool hadWindow = c.mixerWindow()->isVisible();
        model.showMixer();
        seen.openers = c.mixerWindow()->isVisible() != hadWindow;
    };
    // The signal tells of changes in both directions, and only the change to off marks the
    // shutdown.
    QObject::connect(&model, &AppModel::enabledUpdated, [&] {
        if (!model.enabled()) record(atShutdown);
    });
    shell.tray.onRemove = [&] { record(atRemoval); };
    c.stop();
    ShellWorld::settle();

    // Without a recording the flags below would still hold their starting values and say nothing
    // about the order.
    ASSERT_TRUE(atShutdown.recorded);
    EXPECT_FALSE(atShutdown.monitors);
    EXPECT_FALSE(atShutdown.windows);
    EXPECT_FALSE(atShutdown.panel);
    EXPECT_FALSE(atShutdown.hotKeys);
    EXPECT_FALSE(atShutdown.handlers);
    EXPECT_FALSE(atShutdown.shortcutsActive);
    EXPECT_FALSE(atShutdown.openers);
    // The two recordings together fix the order: the item is still there when the model goes off,
    // and the model is off when the item goes.
    EXPECT_FALSE(atShutdown.itemRemoved);
    ASSERT_TRUE(atRemoval.recorded);
    EXPECT_FALSE(atRemoval.modelRunning);

    EXPECT_TRUE(c.stopped());
    EXPECT_FALSE(c.panelShown());
    // Nothing may outlast the stop: no audio work in progress, no marker and no action behind the
    // panel's hot key.
    EXPECT_TRUE(shell.world.audioIsIdle());
    EXPECT_FALSE(shell.world.markerExists());
    EXPECT_FALSE(model.panelShortcut()->hasAction());
    // Late calls do nothing.
    model.showDiagnostics();
    model.history()->setEnabled(true);
    ShellWorld::settle();
    // No window and a hidden window both pass, since the point is that the late call shows
    // nothing.
    EXPECT_TRUE(!c.diagnosticsWindow() || !c.diagnosticsWindow()->isVisible());
    // A second stop() must be accepted as well.
    c.stop();
}

}  // namespace
}  // namespace tonlark::testing
