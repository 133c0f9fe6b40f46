// The output settings sheet and the software master, per-device mix and restoration cards,
// driven through their items on the simulated machine.
#include <QKeyEvent>

#include "OutputsFixture.h"
#include "platform/audio/AudioScenarioLoader.h"

namespace tonlark::testing {
namespace {

class OutputSettingsTest : public OutputsScreenTest {
public:
    bool selected(const char* tab) {
        QQuickItem* button = item(tab);
        EXPECT_NE(button, nullptr) << tab;
        return button && button->property("selected").toBool();
    }
    void setVolume(const char* id, double volume) {
        mixer().setSetting(id, false, volume, 0);
        settle();
    }
    double volume(const char* id) { return mixer().effectiveSetting(id).volume; }
    void switchOutput(const char* uid) {
        model().setDefaultOutput(device(uid));
        settle();
    }
};

TEST_F(OutputSettingsTest, TheSheetOpensOnTheTabTheModelAsksForAndBuildsOnlyThatTab) {
    world.makeModel();
    model().showOutputSettings(true);
    show("OutputSettingsSheet");
    EXPECT_TRUE(selected("routesTab"));
    EXPECT_FALSE(selected("masterTab"));
    EXPECT_NE(item("outputRoutingOverview"), nullptr);
    EXPECT_EQ(root->findChild<QQuickItem*>(QStringLiteral("masterVolumeControls")), nullptr);

    click("masterTab");
    EXPECT_TRUE(selected("masterTab"));
    EXPECT_EQ(root->findChild<QQuickItem*>(QStringLiteral("outputRoutingOverview")), nullptr);
    EXPECT_NE(item("masterVolumeControls"), nullptr);
    EXPECT_NE(item("deviceProfileControls"), nullptr);
    EXPECT_TRUE(model().showsRoutesFirst());  // the tab is the sheet's own

    // Return closes it; opened again with the master first, the last tab is not remembered.
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(model().showsOutputSettings());
    model().showOutputSettings(false);
    show("OutputSettingsSheet");
    EXPECT_TRUE(selected("masterTab"));
    click("doneButton");
    EXPECT_FALSE(model().showsOutputSettings());
    EXPECT_EQ(root->size(), QSizeF(550, 520));
}

// The display (no hardware volume) is the system's output.
class SoftwareMasterCardTest : public OutputSettingsTest {
public:
    SoftwareMasterCardTest() {
        world.makeModel();
        world.audio.setDefaultOutput(device("display"));
        model().refreshOutputs();
    }
};

TEST_F(SoftwareMasterCardTest, SwitchingTheMasterOnScalesWhatTheOutputPlaysAndOffGivesItBack) {
    mixer().setMasterVolume(0.5);
    show("MasterVolumeControls");
    const float normal = peak("display");
    ASSERT_GT(normal, 0.3f);
    EXPECT_EQ(item("masterSliderBox"), nullptr);

    flip("masterRow");  // starts discovery, which starts the master
    run(1.5);
    ASSERT_NE(model().masterMonitor(), nullptr);
    EXPECT_TRUE(isOn("masterRow"));
    EXPECT_NE(item("masterSliderBox"), nullptr);
    EXPECT_NEAR(peak("display"), normal * 0.25f, 0.02);  // the master's gain is its level squared

    // Moving the card's fader changes what the display plays at once.
    QQuickItem* fader = item("masterFader");
    ASSERT_NE(fader, nullptr);
    click(fader);  // half-way along the track
    const double level = mixer().listening().master.volume;
    EXPECT_NEAR(level, 0.5, 0.1);
    const QPointF nearTheEnd = fader->mapToScene(QPointF(fader->width() * 0.9, fader->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, nearTheEnd.toPoint());
    settle();
    const double louder = mixer().listening().master.volume;
    EXPECT_GT(louder, 0.8);
    EXPECT_NEAR(peak("display"), normal * float(louder * louder), 0.02);

    flip("masterRow");
    EXPECT_EQ(model().masterMonitor(), nullptr);
    EXPECT_EQ(item("masterSliderBox"), nullptr);
    EXPECT_NEAR(peak("display"), normal, 0.02);
}

TEST_F(SoftwareMasterCardTest, TheVolumeKeysAskForTheKeyGrabAndShowTheRefusedStateUntilARetryWorks) {
    world.eventTaps.setTrusted(false);
    show("MasterVolumeControls");
    EXPECT_EQ(item("volumeKeysHint"), nullptr);
    flip("volumeKeysRow");
    EXPECT_TRUE(mixer().listening().volumeKeys);
    EXPECT_FALSE(model().volumeKeysReady());
    EXPECT_GE(world.eventTaps.promptCount(), 1);  // switching on asks
    ASSERT_NE(item("volumeKeysHint"), nullptr);

    world.eventTaps.setTrusted(true);
    click("retryVolumeKeysButton");
    EXPECT_TRUE(model().volumeKeysReady());
    EXPECT_EQ(item("volumeKeysHint"), nullptr);

    // Off hides the hint whatever the tap's state, and removes the tap.
    world.eventTaps.setTrusted(false);
    flip("volumeKeysRow");
    EXPECT_FALSE(model().volumeKeysReady());
    EXPECT_EQ(world.eventTaps.tapCount(), 0u);
    EXPECT_EQ(item("volumeKeysHint"), nullptr);
}

TEST_F(OutputSettingsTest, PerDeviceMixesRestoreEachDevicesMixAndApplyTheAssignedSceneOnTheSwitch) {
    world.makeModel();
    mixer().rememberApp(music, "Music");
    setVolume(music, 0.8);
    show("DeviceProfileControls");
    EXPECT_EQ(item("deviceName")->property("text").toString(), QStringLiteral("Speakers"));
    EXPECT_FALSE(item("saveDeviceMixButton")->isEnabled());

    flip("deviceProfilesRow");  // stores the speakers' mix at once
    EXPECT_TRUE(mixer().listening().deviceProfiles);
    ASSERT_TRUE(mixer().listening().profiles.contains("speakers"));
    EXPECT_TRUE(item("saveDeviceMixButton")->isEnabled());

    // A scene for the headphones, chosen while they are the output.
    setVolume(music, 0.3);
    mixer().saveScene("Quiet");
    const Uuid quiet = mixer().library().scenes.back().id;
    setVolume(music, 0.8);
    click("saveDeviceMixButton");
    switchOutput("headphones");
    choose(item("deviceScenePicker"), "Quiet");
    EXPECT_EQ(mixer().listening().deviceScenes.at("headphones"), quiet);
    EXPECT_FALSE(mixer().listening().deviceScenes.contains("speakers"));
    setVolume(music, 0.5);  // the headphones' own mix

    switchOutput("speakers");  // A again: its mix comes back
    EXPECT_NEAR(volume(music), 0.8, 1e-6);
    EXPECT_EQ(item("pickerText", item("deviceScenePicker"))->property("text").toString(), QStringLiteral("None"));
    switchOutput("headphones");  // its saved mix, then the scene on top
    EXPECT_NEAR(volume(music), 0.3, 1e-6);

    // "None" removes the device's scene and nothing else.
    choose(item("deviceScenePicker"), "None");
    EXPECT_FALSE(mixer().listening().deviceScenes.contains("headphones"));

    // Off stores nothing more and keeps the saved mixes.
    flip("deviceProfilesRow");
    EXPECT_FALSE(mixer().listening().deviceProfiles);
    EXPECT_EQ(mixer().listening().profiles.size(), 2u);
    EXPECT_FALSE(item("saveDeviceMixButton")->isEnabled());
}

TEST_F(OutputSettingsTest, TheRestorationSwitchesDecideWhichAppsAreTakenUnderControlWhenTheyPlay) {
    // Music was under control in an earlier run; restoration is off.
    world.storeListening([&](ListeningSettings& s) { s.restoredApps = {music}; });
    world.makeModel();
    show("RestorationControls");
    startDiscovery();
    EXPECT_FALSE(row(music)->controlling());
    EXPECT_FALSE(switchOf("autoControlRow")->isEnabled());

    flip("autoRestoreRow");
    run(1.0);
    EXPECT_TRUE(row(music)->controlling());
    EXPECT_FALSE(row(radio)->controlling());  // never chosen, and new-app control is off
    EXPECT_FALSE(isOn("autoControlRow"));
    ASSERT_TRUE(switchOf("autoControlRow")->isEnabled());

    flip("autoControlRow");
    run(1.0);
    EXPECT_TRUE(row(radio)->controlling());

    // Restoration off takes new-app control with it, and the title turns secondary.
    flip("autoRestoreRow");
    EXPECT_FALSE(mixer().listening().autoControlNewApps.value_or(true));
    EXPECT_FALSE(isOn("autoControlRow"));
    EXPECT_FALSE(switchOf("autoControlRow")->isEnabled());
    EXPECT_TRUE(mixer().listening().automaticRestorationDisabledByUser.value_or(false));
    flip("autoRestoreRow");
    EXPECT_FALSE(isOn("autoControlRow"));  // stays off until switched on again

    click("chooseAppsButton");
    EXPECT_EQ(model().mixerSection(), MixerSection::mixer);
}


// No output device is connected when the model starts: no device's mix is current.
class NoActiveDeviceTest : public OutputSettingsTest {
public:
    NoActiveDeviceTest() {
        for (const char* uid : {"speakers", "display", "headphones"}) world.audio.unplugDevice(device(uid));
        world.makeModel();
    }
    // The headphones are plugged in and become the system's output.
    void plugHeadphones() {
        const auto headphones = parseAudioScenario(R"({"devices": [{"uid": "headphones", "name": "Headphones"}]})");
        world.audio.setDefaultOutput(world.audio.addDevice(headphones.devices.front()));
        model().refreshOutputs();
        settle();
    }
};

TEST_F(NoActiveDeviceTest, OnlyTheSwitchRowShowsUntilAnOutputBecomesCurrent) {
    show("DeviceProfileControls");
    ASSERT_FALSE(mixer().activeDeviceUID().has_value());
    EXPECT_NE(item("deviceProfilesRow"), nullptr);
    EXPECT_EQ(item("deviceDivider"), nullptr);
    EXPECT_EQ(item("activeDevice"), nullptr);
    flip("deviceProfilesRow");
    EXPECT_TRUE(mixer().listening().deviceProfiles);
    EXPECT_TRUE(mixer().listening().profiles.empty());  // no device to save a mix for

    // Two scenes of the same name are both offered, each for itself, once a device is current.
    mixer().saveScene("Night");
    mixer().saveScene("Night");
    plugHeadphones();
    ASSERT_NE(item("activeDevice"), nullptr);
    EXPECT_EQ(entries(item("deviceScenePicker")), (std::vector<std::string>{"None", "Night", "Night"}));
    choose(item("deviceScenePicker"), "Night");
    EXPECT_EQ(mixer().listening().deviceScenes.at("headphones"), mixer().library().scenes.front().id);
}

}  // namespace
}  // namespace tonlark::testing
