#include <gtest/gtest.h>

#include "engine/render/ProcessInfo.h"
#include "platform/audio/AudioScenarioLoader.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/proc/SimulatedProcessTable.h"

namespace tonlark {
namespace {

std::string pathOf(std::int32_t pid) {
    char buffer[4096] = {};
    return readProcessPath(pid, buffer, sizeof buffer) > 0 ? std::string(buffer) : std::string("<none>");
}

class SimulatedProcessTableTest : public ::testing::Test {
protected:
    SimulatedProcessTableTest() : audio(defaultAudioScenario()), table(audio.processTable()) {
        installProcessTable(&table);
    }
    ~SimulatedProcessTableTest() override { installProcessTable(nullptr); }
    SimulatedAudioSystem audio;
    SimulatedProcessTable table;
};

TEST_F(SimulatedProcessTableTest, AnswersTheScenariosProcessesAlsoThoseWithoutAudio) {
    // pw-play started from a shell in Terminal: the chain of parents is all there.
    EXPECT_EQ(pathOf(1560), "/usr/bin/pw-play");
    EXPECT_EQ(processStartTime(1560), 1766000040000000u);
    EXPECT_EQ(parentProcessID(1560), 1531);
    EXPECT_EQ(parentProcessID(1531), 1530);
    EXPECT_EQ(pathOf(1530), "/usr/libexec/gnome-terminal-server");
    EXPECT_EQ(processStartTime(1288), 0u);  // the event-sound player's start time is unknown
    EXPECT_EQ(processStartTime(4242), 0u);
    EXPECT_EQ(parentProcessID(4242), -1);
    EXPECT_EQ(pathOf(4242), "<none>");
}

TEST_F(SimulatedProcessTableTest, FollowsTheWorldAsItChanges) {
    table.remove(560);
    EXPECT_EQ(processStartTime(560), 0u);
    EXPECT_EQ(parentProcessID(560), -1);
    table.add({560, 1, "/usr/bin/say", 1766000099000001});  // the pid is reused by a new run
    EXPECT_EQ(processStartTime(560), 1766000099000001u);
    EXPECT_EQ(pathOf(560), "/usr/bin/say");

    // A hook sees every read and may change the process between two of them.
    int reads = 0;
    table.setReadHook([&](std::int32_t pid) {
        if (pid == 560 && ++reads == 2) table.setStartTime(560, 5);
    });
    EXPECT_EQ(processStartTime(560), 1766000099000001u);
    EXPECT_EQ(processStartTime(560), 5u);
    table.setReadHook(nullptr);
}

}  // namespace
}  // namespace tonlark
