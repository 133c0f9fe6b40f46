/*
 * Checks which processes of an audio scenario count as applications and how an application is
 * looked up by its identity, then how desktop entry files are found. The workspace tests build a
 * SimulatedWorkspace either from the process table of a SimulatedAudioSystem or directly from the
 * processes of a parsed scenario. The desktop entry test works on real files: it writes them under
 * a temporary folder first and then looks them up through DesktopEntries.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioScenarioLoader.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/workspace/SimulatedWorkspace.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/workspace/DesktopEntries.h"

namespace tonlark {
namespace {

TEST(SimulatedWorkspace, ListsTheScenariosApplicationsInOrder) {
    const AudioScenario scenario = defaultAudioScenario();
    SimulatedAudioSystem audio(scenario);
    const SimulatedWorkspace workspace(audio.processTable());

    std::vector<std::int32_t> pids;
    for (const auto& app : workspace.runningApplications()) pids.push_back(app.processIdentifier);
    // Comparing the whole list catches a missing, an extra and a misplaced process alike.
    EXPECT_EQ(pids, (std::vector<std::int32_t>{1412, 1433, 1457, 1502, 1530, 1611}));

    const auto browser = workspace.runningApplication(1502);
    // Stops the test when nothing was found, since the lines below dereference the result.
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->activationPolicy, ActivationPolicy::regular);
    EXPECT_EQ(browser->bundleIdentifier, "firefox-esr");
    EXPECT_EQ(browser->executablePath, "/usr/lib/firefox-esr/firefox-esr");
    EXPECT_EQ(browser->localizedName, "Firefox ESR");
    EXPECT_FALSE(workspace.runningApplication(1515));  // the browser's content process is no application
    EXPECT_FALSE(workspace.runningApplication(1560));  // nor is pw-play
    EXPECT_EQ(browser->iconName, "firefox-esr");           // the icon its identity names
    EXPECT_EQ(workspace.applicationID(1502), "firefox-esr");
    EXPECT_EQ(workspace.applicationID(1560), std::nullopt);
}

TEST(SimulatedWorkspace, AnApplicationTheUserSeesHasAnIdentity) {
    // The three processes differ in what makes them an application: 70 states an activation
    // policy, 71 has neither a policy nor a bundle path, and 72 has a bundle path that is also
    // listed under "bundles".
    const AudioScenario scenario = parseAudioScenario(R"({
      "processes": [
        {"pid": 70, "executablePath": "/usr/bin/tray-tool", "bundleID": "org.example.Tray",
         "activationPolicy": "accessory", "iconName": "/usr/share/pixmaps/tray.png"},
        {"pid": 71, "executablePath": "/usr/lib/helper", "bundleID": "org.example.Helper",
         "localizedName": "Helper"},
        {"pid": 72, "executablePath": "/opt/old/player", "bundleID": "org.example.Old",
         "bundlePath": "/opt/old/Player.app"}
      ],
      "bundles": [{"path": "/opt/old/Player.app"}]
    })");
    const SimulatedWorkspace workspace(scenario.processes);
    EXPECT_EQ(workspace.runningApplication(70)->activationPolicy, ActivationPolicy::accessory);
    EXPECT_EQ(workspace.applicationID(70), "org.example.Tray");
    // An icon given as an absolute path comes back unchanged, just as an icon name does.
    EXPECT_EQ(workspace.runningApplication(70)->iconName, "/usr/share/pixmaps/tray.png");
    // A process the user never sees as an application has no identity of its own, whatever the
    // audio system reports.
    EXPECT_EQ(workspace.runningApplication(71)->activationPolicy, ActivationPolicy::prohibited);
    // Process 71 can still be looked up by its pid, but its bundleID leads nowhere: it gives
    // neither an application ID nor an installed application.
    EXPECT_EQ(workspace.applicationID(71), std::nullopt);
    EXPECT_FALSE(workspace.installedApplication("org.example.Helper"));
    // An older scenario's application bundle still makes an application.
    EXPECT_EQ(workspace.applicationID(72), "org.example.Old");

    // An object where the list of bundles belongs is an error, not an empty list.
    EXPECT_THROW(parseAudioScenario(R"({"bundles": {"path": "/A.app"}})"), AudioScenarioError);
}

TEST(SimulatedWorkspace, InstalledApplicationsAreTheScenariosApplications) {
    const AudioScenario scenario = defaultAudioScenario();
    SimulatedAudioSystem audio(scenario);
    const SimulatedWorkspace workspace(audio.processTable());
    const auto music = workspace.installedApplication("org.gnome.Rhythmbox3");
    ASSERT_TRUE(music);
    EXPECT_EQ(music->name, "Rhythmbox");
    EXPECT_EQ(music->iconName, "org.gnome.Rhythmbox3");
    EXPECT_EQ(music->executable, "/app/bin/rhythmbox");
    EXPECT_FALSE(workspace.installedApplication("com.example.none"));
}

// Gives a test a folder tree of its own. The process id in the name keeps test processes running
// side by side apart; the constructor clears what an earlier process with the same id may have
// left, and the destructor removes the tree again.
class DesktopEntriesTest : public ::testing::Test {
protected:
    DesktopEntriesTest() {
        root = std::filesystem::temp_directory_path() / ("tonlark-entries-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
    }
    ~DesktopEntriesTest() override { std::filesystem::remove_all(root); }
    // The relative path may contain a subfolder, which is created as needed. The stream is a
    // temporary that closes at the end of its statement, so the text is on disk before a lookup
    // reads it.
    void write(const std::string& folder, const std::string& relative, const std::string& text) {
        const auto path = root / folder / "applications" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // Builds a new object for each lookup, so nothing read earlier carries over. The user's folder
    // has to come first to take precedence, and both are given without the "applications" part
    // that write adds.
    DesktopEntries entries() const { return DesktopEntries({root / "user", root / "system"}); }
    std::filesystem::path root;
};

TEST_F(DesktopEntriesTest, FindsAnApplicationByIdProgramOrWindowClassTheUsersFirst) {
    write("system", "org.example.Radio.desktop",
          "[Desktop Entry]\nType=Application\nName=Radio\nIcon=radio\nExec=/usr/bin/radio %U\n");
    // The quotes keep the space inside the program's path, so the executable is "/opt/My
    // Radio/radio" without "--x". The later Name=Other belongs to another group and must not
    // replace "My Radio".
    write("user", "org.example.Radio.desktop",
          "[Desktop Entry]\nType=Application\nName=My Radio\nIcon=/home/me/radio.png\nExec=\"/opt/My "
          "Radio/radio\" --x\n[Desktop Action new]\nName=Other\n");
    // The slash below "applications" turns into a dash in the id: vendor/player.desktop is found
    // as vendor-player.
    write("system", "vendor/player.desktop",
          "[Desktop Entry]\nType=Application\nName=Player\nIcon=player\nExec=env X=1 mplayer\n"
          "StartupWMClass=Mplayer-Window\n");
    write("system", "tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=sometool\n");
    write("system", "gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
    write("system", "link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com\n");

    const auto radio = entries().find("org.example.Radio");
    ASSERT_TRUE(radio);
    EXPECT_EQ(radio->name, "My Radio");  // the user's own entry hides the system's
    EXPECT_EQ(radio->iconName, "/home/me/radio.png");
    EXPECT_EQ(radio->executable, "/opt/My Radio/radio");

    const auto player = entries().find("mplayer-window");  // by window class, letter case aside
    ASSERT_TRUE(player);
    EXPECT_EQ(player->name, "Player");
    // The identifier is neither the entry's id, vendor-player, nor the spelling in the file,
    // Mplayer-Window, but the text that was asked for.
    EXPECT_EQ(player->identifier, "mplayer-window");
    EXPECT_TRUE(entries().find("vendor-player"));  // an id below a subfolder
    const auto tool = entries().find("sometool");  // by program
    ASSERT_TRUE(tool);
    // The entry has no Icon line, which gives no icon name rather than an empty one.
    EXPECT_EQ(tool->iconName, std::nullopt);

    // Hidden=true makes an entry count as deleted, and the one after it is a link, not an
    // application.
    EXPECT_FALSE(entries().find("gone"));
    EXPECT_FALSE(entries().find("link"));
    EXPECT_FALSE(entries().find("../system/applications/tool"));
    EXPECT_FALSE(entries().find(""));
    // A folder that does not exist yields no entries; an exception here would fail the test.
    EXPECT_FALSE(DesktopEntries({root / "nowhere"}).find("tool"));
}

}  // namespace
}  // namespace tonlark
