/*
 * Feeds small JSON texts to parseAudioScenario and checks how their numbers come out: a table of
 * bad values must give errors naming the entry, and values at the limits of their types must
 * arrive exactly. Errors are compared as text through errorOf, so a change of wording in the
 * loader shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/AudioScenarioLoader.h"

namespace tonlark {
namespace {

// Turns the outcome into text. An exception other than AudioScenarioError passes through and fails
// the test, and the text for a scenario that was accepted matches none of the expected messages.
std::string errorOf(const std::string& json) {
    try {
        parseAudioScenario(json);
    } catch (const AudioScenarioError& e) {
        return e.what();
    }
    return "(no error)";
}

// Every number is checked against its field's range before it is converted: nothing wraps,
// nothing is cut, and numbers beyond a double are a plain error, not a crash.
TEST(AudioScenarioNumbers, OutOfRangeNumbersAreErrorsThatNameTheEntry) {
    // Several values are chosen to look valid if cut to 32 bits: 4294967312 is 2^32 + 16 and would
    // become 16 frames, the lowest count allowed, and 4294967298 would become 2 channels. The
    // range check has to see the number before it is converted.
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"sampleRate": 1e400})", "not valid JSON"},
        {R"({"framesPerCycle": 1e10})", "scenario.framesPerCycle: outside 0 ... 4294967295"},
        {R"({"framesPerCycle": 4294967312})", "scenario.framesPerCycle: outside 0 ... 4294967295"},
        {R"({"framesPerCycle": 512.5})", "scenario.framesPerCycle: expected an integer"},
        {R"({"framesPerCycle": "512"})", "scenario.framesPerCycle: expected an integer"},
        {R"({"framesPerCycle": 8})", "scenario.framesPerCycle: outside 16 ... 8192"},
        {R"({"processes": [{"pid": 4294967297}]})", "processes[0].pid: outside -2147483648 ... 2147483647"},
        {R"({"processes": [{"pid": -1e300}]})", "processes[0].pid: outside"},
        {R"({"processes": [{"pid": 5, "parentPid": 1e19}]})", "processes[0].parentPid: outside"},
        {R"({"processes": [{"pid": 5, "startTime": -1}]})", "processes[0].startTime: outside 0 ... 18446744073709551615"},
        {R"({"processes": [{"pid": 5, "startTime": 1.8446744073709552e19}]})", "processes[0].startTime: outside"},
        {R"({"processes": [{"pid": 5, "sound": {"kind": "noise", "seed": -3}}]})", "processes[0].sound.seed: outside"},
        {R"({"devices": [{"outputStreams": [{"channels": 4294967298}]}]})", "devices[0].outputStreams[0].channels: outside"},
        {R"({"devices": [{"outputStreams": [{"channels": 65}]}]})", "devices[0].outputStreams[0].channels: at most 64"},
        {R"({"devices": [{"volumes": [{"element": -1}]}]})", "devices[0].volumes[0].element: outside"},
        {R"({"devices": [{"volumes": [{"value": 1e300}]}]})", "devices[0].volumes[0].value: outside 0 ... 1"},
        {R"({"devices": [{"isDefault": 1}]})", "devices[0].isDefault: wrong type"},
        {R"({"processes": [{"pid": true}]})", "processes[0].pid: expected an integer"},
    };
    for (const auto& c : cases) {
        const std::string error = errorOf(c.json);
        // The message need only occur somewhere in the error, so the shorter entries above leave
        // the limits unchecked.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.json << " gave: " << error;
    }
}

TEST(AudioScenarioNumbers, IntegersMayBeWrittenAsIntegralNumbersWithinRange) {
    // 2.56e2 has a fraction and an exponent in its spelling but is the whole number 256, so it is
    // accepted where 512.5 is not.
    const AudioScenario s = parseAudioScenario(
        R"({"framesPerCycle": 2.56e2, "processes": [{"pid": 2147483647, "startTime": 18446744073709551615,
            "parentPid": -2147483648, "sound": {"kind": "noise", "seed": 4294967295}}]})");
    EXPECT_EQ(s.framesPerCycle, 256u);
    ASSERT_EQ(s.processes.size(), 1u);
    EXPECT_EQ(s.processes[0].pid, 2147483647);
    // 2147483648 does not fit an int, so the minimum is written as a subtraction that stays within
    // int.
    EXPECT_EQ(s.processes[0].parentPid, -2147483647 - 1);
    // 2^64 - 1 has no exact double; the nearest is 2^64. Equality here shows that the integer did
    // not pass through a double.
    EXPECT_EQ(s.processes[0].startTime, 18446744073709551615u);
    EXPECT_EQ(s.processes[0].sound.seed, 4294967295u);
}

}  // namespace
}  // namespace tonlark
