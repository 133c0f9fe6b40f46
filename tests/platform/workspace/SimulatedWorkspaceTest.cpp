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
    const SimulatedWorkspace workspace(audio.processTable(), scenario.bundles);

    std::vector<std::int32_t> pids;
    for (const auto& app : workspace.runningApplications()) pids.push_back(app.processIdentifier);
    EXPECT_EQ(pids, (std::vector<std::int32_t>{1412, 1433, 1457, 1502, 1530, 1611}));

    const auto browser = workspace.runningApplication(1502);
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->activationPolicy, ActivationPolicy::regular);
    EXPECT_EQ(browser->bundleIdentifier, "firefox-esr");
    EXPECT_EQ(browser->bundlePath, "/tonlark-applications/firefox-esr/Firefox ESR.app");
    EXPECT_EQ(browser->executablePath, "/usr/lib/firefox-esr/firefox-esr");
    EXPECT_EQ(browser->localizedName, "Firefox ESR");
    EXPECT_FALSE(workspace.runningApplication(1515));  // the browser's content process is no application
    EXPECT_FALSE(workspace.runningApplication(1560));  // nor is pw-play

    const auto music = workspace.bundle("/tonlark-applications/org.gnome.Rhythmbox3/Rhythmbox.app/");
    ASSERT_TRUE(music);
    EXPECT_EQ(music->bundleIdentifier, "org.gnome.Rhythmbox3");
    EXPECT_EQ(music->executablePath, "/app/bin/rhythmbox");
    EXPECT_FALSE(workspace.bundle("/tonlark-applications"));
}

TEST(SimulatedWorkspace, DeclaredBundlesComeFromTheScenario) {
    const AudioScenario scenario = parseAudioScenario(R"({
      "processes": [
        {"pid": 70, "executablePath": "/Applications/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/inner",
         "bundleID": "com.example.inner", "bundlePath": "/Applications/Outer.app/Contents/Helpers/Inner.app",
         "activationPolicy": "accessory"},
        {"pid": 71, "executablePath": "/Applications/Plain.app/Contents/MacOS/plain",
         "bundlePath": "/Applications/Plain.app", "localizedName": "Plain"}
      ],
      "bundles": [
        {"path": "/Applications/Outer.app", "bundleID": "com.example.outer",
         "executablePath": "/Applications/Outer.app/Contents/MacOS/outer", "shortVersion": "2.4.1"},
        {"path": "/Applications/Plain.app", "bundleID": null}
      ]
    })");
    const SimulatedWorkspace workspace(scenario.processes, scenario.bundles);
    EXPECT_EQ(workspace.bundle("/Applications/Outer.app"),
              (AppBundle{"/Applications/Outer.app", "com.example.outer",
                         "/Applications/Outer.app/Contents/MacOS/outer", "2.4.1"}));
    EXPECT_EQ(workspace.bundle("/Applications/Outer.app/Contents/Helpers/Inner.app")->bundleIdentifier,
              "com.example.inner");
    EXPECT_EQ(workspace.bundle("/Applications/Plain.app")->bundleIdentifier, std::nullopt);  // declared wins
    EXPECT_EQ(workspace.runningApplication(70)->activationPolicy, ActivationPolicy::accessory);
    EXPECT_EQ(workspace.runningApplication(71)->activationPolicy, ActivationPolicy::prohibited);

    EXPECT_THROW(parseAudioScenario(R"({"bundles": [{"path": "Relative.app"}]})"), AudioScenarioError);
    EXPECT_THROW(parseAudioScenario(R"({"bundles": [{"path": "/A.app", "version": "1"}]})"),
                 AudioScenarioError);
}

TEST(SimulatedWorkspace, InstalledApplicationsAreTheScenariosBundles) {
    const AudioScenario scenario = defaultAudioScenario();
    SimulatedAudioSystem audio(scenario);
    const SimulatedWorkspace workspace(audio.processTable(), scenario.bundles);
    const auto music = workspace.installedApplication("org.gnome.Rhythmbox3");
    ASSERT_TRUE(music);
    EXPECT_EQ(music->name, "Rhythmbox");
    EXPECT_EQ(music->iconName, "org.gnome.Rhythmbox3");
    EXPECT_EQ(music->executable, "/app/bin/rhythmbox");
    EXPECT_FALSE(workspace.installedApplication("com.example.none"));
}

class DesktopEntriesTest : public ::testing::Test {
protected:
    DesktopEntriesTest() {
        root = std::filesystem::temp_directory_path() / ("tonlark-entries-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
    }
    ~DesktopEntriesTest() override { std::filesystem::remove_all(root); }
    void write(const std::string& folder, const std::string& relative, const std::string& text) {
        const auto path = root / folder / "applications" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    DesktopEntries entries() const { return DesktopEntries({root / "user", root / "system"}); }
    std::filesystem::path root;
};

TEST_F(DesktopEntriesTest, FindsAnApplicationByIdProgramOrWindowClassTheUsersFirst) {
    write("system", "org.example.Radio.desktop",
          "[Desktop Entry]\nType=Application\nName=Radio\nIcon=radio\nExec=/usr/bin/radio %U\n");
    write("user", "org.example.Radio.desktop",
          "[Desktop Entry]\nType=Application\nName=My Radio\nIcon=/home/me/radio.png\nExec=\"/opt/My "
          "Radio/radio\" --x\n[Desktop Action new]\nName=Other\n");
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
    EXPECT_EQ(player->identifier, "mplayer-window");
    EXPECT_TRUE(entries().find("vendor-player"));  // an id below a subfolder
    const auto tool = entries().find("sometool");  // by program
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->iconName, std::nullopt);

    EXPECT_FALSE(entries().find("gone"));
    EXPECT_FALSE(entries().find("link"));
    EXPECT_FALSE(entries().find("../system/applications/tool"));
    EXPECT_FALSE(entries().find(""));
    EXPECT_FALSE(DesktopEntries({root / "nowhere"}).find("tool"));
}

}  // namespace
}  // namespace tonlark
