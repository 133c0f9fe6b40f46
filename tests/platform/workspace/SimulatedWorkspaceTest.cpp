#include <gtest/gtest.h>

#include "platform/audio/AudioScenarioLoader.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/workspace/SimulatedWorkspace.h"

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

}  // namespace
}  // namespace tonlark
