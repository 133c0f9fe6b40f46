// The choice at start between the desktop's audio server and the simulation.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/AudioSystemFactory.h"

namespace tonlark::testing {
namespace {

// Plays the part of the connect step and records how it was used. The function it hands out
// captures this, so a Connector must stay alive and in place for as long as a choice may call it.
struct Connector {
    bool answers = false;
    int calls = 0;
    bool leftover = false;
    std::function<std::unique_ptr<AudioSystem>(bool)> function() {
        return [this](bool leftoverSession) -> std::unique_ptr<AudioSystem> {
            ++calls;
            leftover = leftoverSession;
            if (!answers) return nullptr;
            return std::make_unique<SimulatedAudioSystem>();  // stands for the server's system
        };
    }
};

TEST(AudioSystemFactoryTest, TheServerWhenItAnswersAndNoScenarioIsNamed) {
    Connector server{.answers = true};
    AudioSystemChoice choice;
    choice.leftoverSession = true;
    choice.connectServer = server.function();
    const auto chosen = chooseAudioSystem(choice);
    ASSERT_NE(chosen.system, nullptr);
    // The connector's system is itself a SimulatedAudioSystem, so the null simulation pointer, not
    // the kind of system, shows that the server's path was taken.
    EXPECT_EQ(chosen.simulation, nullptr);
    EXPECT_FALSE(chosen.scenario.has_value());
    EXPECT_FALSE(chosen.demo);
    EXPECT_EQ(server.calls, 1);
    EXPECT_TRUE(server.leftover) << "the server is told to clear what a crashed run left";
}

TEST(AudioSystemFactoryTest, TheSimulationWhenNoServerAnswersOrAScenarioIsNamed) {
    ::unsetenv("TONLARK_AUDIO_SCENARIO");
    // With answers left false the function returns null, which sends chooseAudioSystem on to the
    // simulation.
    Connector silent;
    AudioSystemChoice choice;
    choice.connectServer = silent.function();
    auto chosen = chooseAudioSystem(choice);
    ASSERT_NE(chosen.simulation, nullptr);
    // Both pointers name one object, so simulation is valid just as long as system holds it.
    EXPECT_EQ(chosen.simulation, chosen.system.get());
    ASSERT_TRUE(chosen.scenario.has_value());
    EXPECT_FALSE(chosen.scenario->devices.empty()) << "the built-in world";
    EXPECT_TRUE(chosen.demo) << "no server answered and no scenario was asked for";

    Connector server{.answers = true};
    ::setenv("TONLARK_AUDIO_SCENARIO", "/nonexistent/scenario.json", 1);
    // The variable is read here, so setenv has to come first. This server would answer if asked,
    // which gives the count of zero calls below its meaning.
    auto named = AudioSystemChoice::fromEnvironment(false);
    named.connectServer = server.function();
    EXPECT_TRUE(named.scenarioNamed);
    EXPECT_ANY_THROW(chooseAudioSystem(named)) << "a named scenario that cannot be read is an error";
    EXPECT_EQ(server.calls, 0) << "a named scenario never asks the server";
    ::unsetenv("TONLARK_AUDIO_SCENARIO");
    EXPECT_FALSE(AudioSystemChoice::fromEnvironment(false).scenarioNamed);
}

}  // namespace
}  // namespace tonlark::testing
