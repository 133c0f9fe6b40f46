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
    EXPECT_EQ(pids, (std::vector<std::int32_t>{412, 433, 457, 468, 502, 515, 530, 611}));

    const auto safari = workspace.runningApplication(502);
    ASSERT_TRUE(safari);
    EXPECT_EQ(safari->activationPolicy, ActivationPolicy::regular);
    EXPECT_EQ(safari->bundleIdentifier, "com.apple.Safari");
    EXPECT_EQ(safari->bundlePath, "/Applications/Safari.app");
    EXPECT_EQ(safari->executablePath, "/Applications/Safari.app/Contents/MacOS/Safari");
    EXPECT_EQ(safari->localizedName, "Safari");

    const auto helper = workspace.runningApplication(515);  // the GPU helper: named, but no bundle
    ASSERT_TRUE(helper);
    EXPECT_EQ(helper->activationPolicy, ActivationPolicy::prohibited);
    EXPECT_EQ(helper->localizedName, "Safari Graphics and Media");
    EXPECT_EQ(helper->bundlePath, std::nullopt);
    EXPECT_FALSE(workspace.runningApplication(560));  // afplay is no application

    const auto music = workspace.bundle("/Applications/Music.app/");
    ASSERT_TRUE(music);
    EXPECT_EQ(music->bundleIdentifier, "com.apple.Music");
    EXPECT_EQ(music->executablePath, "/Applications/Music.app/Contents/MacOS/Music");
    EXPECT_FALSE(workspace.bundle("/Applications"));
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
    const auto music = workspace.installedApplication("com.apple.Music");
    ASSERT_TRUE(music);
    EXPECT_EQ(music->name, "Music");
    EXPECT_EQ(music->iconName, "com.apple.Music");
    EXPECT_EQ(music->executable, "/Applications/Music.app/Contents/MacOS/Music");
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
