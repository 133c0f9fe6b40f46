// The general settings page through its item tree: launch at login against a real autostart
// folder, the density shared with an open panel, and the page's buttons.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickView>
#include <filesystem>
#include <fstream>

#include "SettingsScreens.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "platform/login/AutostartLoginItem.h"
#include "shell/MenuBarController.h"
#include "shell/MixerPanel.h"
#include "shell/ShellWorld.h"
#include "support/TemporaryFolder.h"
#include "ui/settings/GeneralSettings.h"

namespace tonlark::testing {
namespace {

// Clicks through the general settings page and checks the outcome in the page's items, in the
// model with its stored defaults, and in the autostart folder on disk. The page class first builds
// a model around a real login item in a temporary folder, then shows the page on that model. The
// density test uses the world of a running shell instead, so that the page and an open panel share
// one model. The last test opens the settings window through the shell's controller and checks its
// size and contents.
class GeneralPage : public SettingsScreen {
public:
    using SettingsScreen::SettingsScreen;

    // A model whose login item is an autostart entry in a folder of the test's own.
    AppModel& makeModel(std::optional<std::string> bundleIdentifier = "com.brantel.Tonlark") {
        AppModel::Services services = world.services();
        services.bundleIdentifier = std::move(bundleIdentifier);
        // The desktop's own autostart folder, under a configuration folder of the test's.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
        // The standard folder is asked for while the variable points into the test's folder, so
        // entries land there and not in the user's own autostart folder.
        loginItem = std::make_unique<AutostartLoginItem>(AutostartLoginItem::standardFolder(),
                                                         "app.tonlark.Tonlark.desktop", "Tonlark",
                                                         "/opt/tonlark/bin/tonlark");
        // By now the login item has been given its folder, so the variable can go before it
        // affects other code in this process.
        qunsetenv("XDG_CONFIG_HOME");
        // The services take a plain pointer; the page keeps the ownership. Calling makeModel again
        // would replace this login item.
        services.loginItems = loginItem.get();
        // The world owns the model, and the model works on the world's defaults, which is where
        // the tests look for stored choices.
        world.model = std::make_unique<AppModel>(true, world.defaults, services);
        return *world.model;
    }
    QQuickItem* showPage(AppModel& model) {
        return show("GeneralSettingsView.qml", {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}});
    }
    QQuickItem* launchSwitch() { return child(item("launchRow"), "switch"); }
    // A missing switch reads as off, so a test that expects off should first make sure that the
    // row is shown.
    bool launchSwitchOn() { return launchSwitch() && launchSwitch()->property("on").toBool(); }

    TemporaryFolder config;
    std::unique_ptr<AutostartLoginItem> loginItem;
};

TEST(GeneralSettingsPage, LaunchAtLoginWritesAndRemovesTheAutostartEntryAndShowsWhatTheServiceReports) {
    GeneralPage page;
    AppModel& model = page.makeModel();
    ASSERT_NE(page.showPage(model), nullptr);
    ASSERT_TRUE(page.shown("launchRow"));
    EXPECT_TRUE(page.shown("launchDivider"));
    EXPECT_FALSE(page.launchSwitchOn());

    // The path is spelled out here instead of being asked of the login item, so the comparison
    // with entryPath below checks something.
    const std::filesystem::path entry = page.config.path() / "autostart" / "app.tonlark.Tonlark.desktop";
    page.click(page.launchSwitch());
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_EQ(page.loginItem->entryPath(), entry);
    EXPECT_TRUE(page.launchSwitchOn());
    EXPECT_EQ(page.world.defaults.boolean("launchAtLogin.userChoice"), true);

    page.click(page.launchSwitch());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(page.launchSwitchOn());
    EXPECT_EQ(page.world.defaults.boolean("launchAtLogin.userChoice"), false);
}

TEST(GeneralSettingsPage, ARefusedRegistrationLeavesTheSwitchOffTheChoiceUnstoredAndTheReasonInTheModel) {
    GeneralPage page;
    // The autostart folder cannot be made: a file stands in its place.
    std::ofstream(page.config.path() / "autostart") << "not a folder";
    // The stream above was a temporary, so the file is closed and in place before the login item
    // is built.
    AppModel& model = page.makeModel();
    ASSERT_NE(page.showPage(model), nullptr);
    page.click(page.launchSwitch());
    EXPECT_FALSE(page.launchSwitchOn());
    EXPECT_FALSE(model.launchAtLogin());
    ASSERT_TRUE(model.error().has_value());
    // The message has to mention the autostart folder, so that the reason tells the user where the
    // trouble lies.
    EXPECT_NE(model.error()->find("autostart"), std::string::npos) << *model.error();
    // Asks whether the key exists at all, since a stored false would also count as a choice.
    EXPECT_FALSE(page.world.defaults.hasObject("launchAtLogin.userChoice"));
}

TEST(GeneralSettingsPage, WithoutLoginItemSupportTheGeneralCardHoldsOnlyTheDensityRow) {
    GeneralPage page;
    // Only the bundle identifier differs from the other tests. The login item is still handed
    // over, so it is the identifier that makes the model offer no launch at login.
    AppModel& model = page.makeModel("com.brantel.Tonlark.debug");
    ASSERT_NE(page.showPage(model), nullptr);
    EXPECT_FALSE(page.shown("launchRow"));
    EXPECT_FALSE(page.shown("launchDivider"));
    EXPECT_TRUE(page.shown("densityRow"));
    // A build that names no version says so.
    EXPECT_EQ(page.text("versionText"), QStringLiteral("Version Development"));
}

TEST(GeneralSettingsPage, TheDensityChoiceChangesAnOpenPanelAtOnceAndFollowsTheOtherWay) {
    ShellWorld shell;
    // Built on the shell's world instead of one of its own, so a click on the page writes to the
    // defaults that the panel uses.
    GeneralPage page(shell.world);
    MenuBarController& controller = shell.start();
    controller.showPanel(false);
    ShellWorld::settle();
    auto* panel = controller.panelWindow()->rootObject()->findChild<MixerPanel*>(QStringLiteral("mixerPanel"));
    ASSERT_NE(panel, nullptr);
    // Shows the page on the shell's own model; makeModel would put a second one into the world and
    // part the page from the panel.
    ASSERT_NE(page.showPage(shell.model()), nullptr);

    // Segment 1 is the compact density and segment 0 the regular one, matching the picker's
    // currentIndex.
    page.click(page.child(page.item("densityPicker"), "segment-1"));
    EXPECT_TRUE(panel->compact());
    EXPECT_EQ(shell.world.defaults.boolean("compactMixerPanel"), true);
    EXPECT_EQ(page.item("densityPicker")->property("currentIndex").toInt(), 1);

    page.click(page.child(page.item("densityPicker"), "segment-0"));
    EXPECT_FALSE(panel->compact());
    EXPECT_EQ(shell.world.defaults.boolean("compactMixerPanel"), false);

    // Changed from the panel, the page follows.
    panel->setCompact(true);
    // The picker was not clicked this time, so its index can only have followed the panel's
    // change.
    EXPECT_EQ(page.item("densityPicker")->property("currentIndex").toInt(), 1);
}

TEST(GeneralSettingsPage, TheSupportButtonsReachTheOpenersOfTheMomentOfTheClick) {
    GeneralPage page;
    AppModel& model = page.makeModel();
    ASSERT_NE(page.showPage(model), nullptr);
    auto* settings = page.root->findChild<GeneralSettings*>(QStringLiteral("generalSettings"));
    ASSERT_NE(settings, nullptr);
    // One counter for each button: a button wired to the wrong opener would show up as a 0 beside
    // a 2.
    int privacy = 0, keyboard = 0, diagnostics = 0;
    // Replacing the openers keeps the clicks from opening anything outside the test. The
    // diagnostics opener sits on the model and the other two on the page's settings object.
    settings->openPrivacy = [&] { ++privacy; };
    settings->openKeyboard = [&] { ++keyboard; };
    model.showDiagnostics = [&] { ++diagnostics; };  // installed after the page was built

    page.click("privacyButton");
    page.click("diagnosticsButton");
    page.click("keyboardSettingsButton");
    EXPECT_EQ(privacy, 1);
    EXPECT_EQ(diagnostics, 1);
    EXPECT_EQ(keyboard, 1);
}

}  // namespace
}  // namespace tonlark::testing

namespace tonlark::testing {
namespace {

TEST(SettingsWindow, ShowsTheGeneralPageAloneAt720By640) {
    ShellWorld shell;
    installUpperScreens(shell.engine);
    MenuBarController& controller = shell.start();
    controller.showSettingsWindow();
    QQuickView* window = controller.settingsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ShellWorld::settle();
    // Two checks with different aims: the window follows the controller's constant, and the
    // constant itself is held at 720 by 640.
    EXPECT_EQ(window->size(), MenuBarController::settingsSize);
    EXPECT_EQ(MenuBarController::settingsSize, QSize(720, 640));
    QQuickItem* page = findIn(*window, QStringLiteral("generalSettingsView"));
    ASSERT_NE(page, nullptr);
    // The page fills the whole window, so the overflow checked next is handled inside the page.
    EXPECT_EQ(page->size(), QSizeF(720, 640));
    // The page is taller than the window and scrolls.
    EXPECT_GT(page->property("contentHeight").toReal(), 640);
    QQuickItem* column = findIn(*window, QStringLiteral("pageColumn"));
    ASSERT_NE(column, nullptr);
    // This leaves 40 of the page's width of 720 outside the column.
    EXPECT_EQ(column->width(), 680);

    controller.stop();
    // The window is still read after stop, so the test depends on stop hiding it and not
    // destroying it at once.
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace tonlark::testing
