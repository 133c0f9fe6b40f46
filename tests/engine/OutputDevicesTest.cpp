/*
 * Checks the listing of output devices and the test for a settable output volume against a
 * simulated audio system built from JSON. The fixture's AudioHardware reads through its
 * SimulatedAudioSystem, so a fault or a device added to the simulation shows in the next call. The
 * tests fix which devices are left out, the order of the rest, and which failed reads cost a name,
 * a device or the whole call.
 */
#include <gtest/gtest.h>

#include "engine/OutputDevices.h"
#include "platform/audio/AudioScenarioLoader.h"
#include "platform/audio/SimulatedAudioSystem.h"

namespace tonlark {

// Kept out of the unnamed namespace so that GoogleTest finds it by argument-dependent lookup; a
// failed comparison then prints the fields instead of raw bytes.
void PrintTo(const OutputDevice& d, std::ostream* os) {
    *os << "{" << d.id << ", " << d.uid << ", " << d.name << "}";
}

namespace {

// Keeps the order of the list, so one comparison checks both which devices are present and how
// they are sorted.
std::vector<std::string> names(const std::vector<OutputDevice>& devices) {
    std::vector<std::string> out;
    for (const auto& d : devices) out.push_back(d.name);
    return out;
}

class OutputDevicesTest : public ::testing::Test {
protected:
    // The names make each sorting rule visible: "dock" comes before "HDMI" only if case is
    // ignored, and "Speakers 9" then comes before "speakers 10" only if digits compare as numbers.
    // One uid starts with the program's own prefix and must go; another merely contains it and
    // must stay.
    OutputDevicesTest()
        : audio(parseAudioScenario(R"({"devices": [
            {"uid": "speakers-10", "name": "speakers 10", "isDefault": true},
            {"uid": "speakers-9", "name": "Speakers 9"},
            {"uid": "mic", "name": "Microphone", "outputStreams": [], "inputStreams": [{"channels": 1}]},
            {"uid": "com.tonlark.monitor.5D1F0A3C", "name": "Tonlark activity"},
            {"uid": "dock.com.tonlark.monitor.", "name": "dock"},
            {"uid": "hdmi-b", "name": "HDMI"},
            {"uid": "hdmi-a", "name": "HDMI"},
            {"uid": "unnamed", "name": "Unnamed"},
            {"uid": "broken", "name": "Broken"}
          ]})")),
          hardware(audio) {}
    // Declared before the hardware, which is constructed from it.
    SimulatedAudioSystem audio;
    AudioHardware hardware;
};

TEST_F(OutputDevicesTest, ListsOutputsByNameWithoutOurOwnDevices) {
    // One of the program's own private aggregate devices exists, as a tap session makes it.
    AggregateDeviceDescription aggregate;
    aggregate.name = "Tonlark activity";
    aggregate.uid = "com.tonlark.monitor.0F0E2D94-6A4B-4B47-9D0A-1B2C3D4E5F60";
    aggregate.isPrivate = true;
    aggregate.subDevices = {{"speakers-10", std::nullopt, std::nullopt}};
    aggregate.master = "speakers-10";
    AudioObjectID created = kAudioNoObject;
    // Without a real aggregate the last check of this test would prove nothing, so a refused
    // creation ends it here.
    ASSERT_EQ(audio.createAggregateDevice(aggregate, created), 0);

    // A device whose name cannot be read stays in the list under a fallback name, while one whose
    // streams cannot be read, here at the size query, drops out.
    audio.failProperty(AudioFaultTarget::of(audio.deviceWithUID("unnamed")), AudioSelector::name,
                       AudioStatusCode::unknownProperty);
    audio.failProperty(AudioFaultTarget::of(audio.deviceWithUID("broken")), AudioSelector::streams,
                       AudioStatusCode::badObject, FaultRepeat::always, 0,
                       AudioOperation::getPropertyDataSize);

    // Ten devices exist by now: nine from the scenario and the aggregate. The microphone, the two
    // with the program's prefix and the broken one go, which leaves six.
    const auto devices = listOutputDevices(hardware);
    // "Audio output" stands in for the name that could not be read; devices of the same name keep
    // the audio system's order.
    EXPECT_EQ(names(devices), (std::vector<std::string>{"Audio output", "dock", "HDMI", "HDMI", "Speakers 9",
                                                        "speakers 10"}));
    EXPECT_EQ(devices[0], (OutputDevice{audio.deviceWithUID("unnamed"), "unnamed", "Audio output"}));
    // The scenario has hdmi-b first, so breaking the tie by uid would turn the two round.
    EXPECT_EQ(devices[2].uid, "hdmi-b");
    EXPECT_EQ(devices[3].uid, "hdmi-a");
    for (const auto& d : devices) EXPECT_NE(d.id, created);
}

TEST_F(OutputDevicesTest, OnlyTheDeviceListCanFailTheCall) {
    // The fault fires once, for the first device asked. Seven would be listed otherwise: the
    // scenario's nine less the microphone and the one with the program's prefix, as names and
    // streams read normally in this test.
    audio.failProperty(AudioFaultTarget::any(), AudioSelector::deviceUID, AudioStatusCode::badObject,
                       FaultRepeat::once);
    EXPECT_EQ(listOutputDevices(hardware).size(),
              6u);  // of 7: the device whose identifier failed is left out

    audio.failProperty(AudioFaultTarget::of(kAudioSystemObject), AudioSelector::devices,
                       AudioStatusCode::illegalOperation, FaultRepeat::once);
    try {
        listOutputDevices(hardware);
        // Reached only when nothing was thrown; without it a call that swallowed the error would
        // pass.
        FAIL() << "no failure";
    } catch (const AudioFailure& failure) {
        EXPECT_EQ(failure.operation(), "Read audio objects");
        EXPECT_EQ(failure.status(), AudioStatusCode::illegalOperation);
    }
}

TEST(OutputDeviceVolume, SettableOnTheMainElementOrTheFirstTwoChannels) {
    SimulatedAudioSystem audio(parseAudioScenario(R"({"devices": [
        {"uid": "main", "volumes": "settable"},
        {"uid": "fixed", "volumes": "fixed"},
        {"uid": "none", "volumes": "none"},
        {"uid": "ch2", "volumes": [{"element": 2}]},
        {"uid": "ch3", "volumes": [{"element": 3}]},
        {"uid": "fixed-main-settable-ch1", "volumes": [{"element": 0, "settable": false}, {"element": 1}]},
        {"uid": "failing", "volumes": "settable"}
      ]})"));
    const AudioHardware hardware(audio);
    // This device has the same volumes as "main", so its false result can come only from the
    // failed query, which counts as not settable.
    audio.failOperation(AudioOperation::isPropertySettable, AudioStatusCode::unspecified, FaultRepeat::always,
                        AudioFaultTarget::of(audio.deviceWithUID("failing")));
    // Channel 2 is enough and channel 3 is not. A main element that is fixed does not end the
    // search: a settable channel 1 still gives true.
    struct Case {
        const char* uid;
        bool settable;
    } cases[] = {{"main", true},    {"fixed", false}, {"none", false},
                 {"ch2", true},     {"ch3", false},   {"fixed-main-settable-ch1", true},
                 {"failing", false}};
    for (const auto& c : cases)
        EXPECT_EQ(hasSettableOutputVolume(hardware, audio.deviceWithUID(c.uid)), c.settable) << c.uid;
}

}  // namespace
}  // namespace tonlark
