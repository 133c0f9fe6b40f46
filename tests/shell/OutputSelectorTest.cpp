/*
 * Tests the panel's output picker on a simulated machine with a display and speakers. The class
 * adds helpers to the panel fixture: one opens the picker's menu with a click and returns the
 * menu's items, others find an item by title and trigger it. A choice is then followed from the
 * menu to the system's default output, the model and the name on the panel. Outputs are unplugged
 * to show a shorter list and then one with only a placeholder.
 */
#include <gtest/gtest.h>

#include "shell/OutputChoices.h"
#include "shell/PanelFixture.h"
#include "support/PlatformMenus.h"

namespace tonlark::testing {
namespace {

class OutputSelectorTest : public PanelTest {
public:
    // Opens the picker's menu with a click and answers its items, by their titles.
    QList<QObject*> openMenu() {
        click("outputPicker");
        return test::platformMenuItems(root()->findChild<QObject*>(QStringLiteral("outputMenu")));
    }
    static std::vector<std::string> titles(const QList<QObject*>& items) { return test::menuTitles(items); }
    static QObject* titled(const QList<QObject*>& items, const char* title) {
        return test::menuItemTitled(items, title);
    }
    void choose(QObject* menuItem) {
        // Stops only this helper; the calling test goes on to its own checks.
        ASSERT_NE(menuItem, nullptr);
        test::triggerMenuItem(menuItem);
        ShellWorld::settle();
    }
};

TEST_F(OutputSelectorTest, ChoosingAnOutputChangesTheDefaultOutputAndTheListFollowsAnUnplug) {
    const AudioObjectID speakers = shell.world.device("speakers");
    const AudioObjectID display = shell.world.device("display");
    EXPECT_EQ(text("outputName"), QStringLiteral("Speakers"));
    auto items = openMenu();
    EXPECT_EQ(titles(items), (std::vector<std::string>{"Display", "Speakers"}));  // the model's order
    EXPECT_TRUE(titled(items, "Speakers")->property("checked").toBool());

    startDiscovery();
    choose(titled(items, "Display"));
    EXPECT_EQ(shell.world.audio.defaultOutput(), display);
    EXPECT_EQ(model().selectedOutput(), display);
    EXPECT_EQ(text("outputName"), QStringLiteral("Display"));
    EXPECT_FALSE(model().error().has_value());

    // The display goes away: the system falls back to the speakers and the picker follows.
    shell.world.audio.unplugDevice(display);
    shell.world.advance(0.5);
    model().refreshOutputs();
    ShellWorld::settle();
    EXPECT_EQ(model().selectedOutput(), speakers);
    EXPECT_EQ(text("outputName"), QStringLiteral("Speakers"));
    // Opens the menu again, because the earlier items were read before the display was unplugged.
    EXPECT_EQ(titles(openMenu()), (std::vector<std::string>{"Speakers"}));
}

TEST_F(OutputSelectorTest, TheNoOutputPlaceholderCannotBeChosen) {
    shell.world.audio.unplugDevice(shell.world.device("display"));
    shell.world.audio.unplugDevice(shell.world.device("speakers"));
    model().refreshOutputs();
    ShellWorld::settle();
    EXPECT_EQ(text("outputName"), QStringLiteral("No output available"));
    EXPECT_EQ(item("outputSymbol")->property("symbol").toString(), QStringLiteral("hifispeaker.fill"));
    const auto items = openMenu();
    // The list must have its one entry here, since the next line reads the first by index.
    ASSERT_EQ(titles(items), (std::vector<std::string>{"No output available"}));
    EXPECT_FALSE(items[0]->property("enabled").toBool());

    // Even a choice that reaches it acts on no device and releases nothing.
    startDiscovery();
    const bool wasEnabled = model().enabled();
    auto* choices = root()->findChild<OutputChoices*>(QStringLiteral("outputChoices"));
    ASSERT_NE(choices, nullptr);
    // Bypasses the menu, whose only item is disabled, and passes whatever the model has selected
    // while no output exists.
    choices->selectOutput(model().selectedOutput());
    EXPECT_EQ(model().enabled(), wasEnabled);
    EXPECT_FALSE(model().error().has_value());
}

TEST_F(OutputSelectorTest, TheIconButtonsOpenTheOutputSettings) {
    click("appsByOutputButton");
    EXPECT_TRUE(model().showsOutputSettings());
    EXPECT_TRUE(model().showsRoutesFirst());
    // Cleared so that the second button has to set it again; showsRoutesFirst() then tells the two
    // buttons apart.
    model().setShowsOutputSettings(false);
    click("outputSettingsButton");
    EXPECT_TRUE(model().showsOutputSettings());
    EXPECT_FALSE(model().showsRoutesFirst());
}

}  // namespace
}  // namespace tonlark::testing
