#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/audio/AudioScenario.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/workspace/Workspace.h"

namespace tonlark {

// The audio system the program runs on, chosen at start.
struct ChosenAudioSystem final {
    std::unique_ptr<AudioSystem> system;
    // When the simulation was chosen: the same object as `system`, and the world it runs, for the
    // simulated workspace and process table. The caller starts it running.
    SimulatedAudioSystem* simulation = nullptr;
    std::optional<AudioScenario> scenario;
    // The simulation runs because no audio server answered, not because a scenario was asked
    // for: a demonstration, which must leave the user's own settings alone.
    bool demo = false;
    // The running applications that go with it: the simulated machine's, or the server's clients.
    std::unique_ptr<Workspace> workspace;
};

struct AudioSystemChoice final {
    // A named scenario (TONLARK_AUDIO_SCENARIO) always runs the simulation.
    bool scenarioNamed = false;
    // Whether the previous run left its control-session marker behind: the real system then
    // clears the stream targets that still name our private sinks.
    bool leftoverSession = false;
    // Connects to the desktop's audio server; nothing when none answers. Defaults to PipeWire.
    std::function<std::unique_ptr<AudioSystem>(bool leftoverSession)> connectServer;

    // Reads TONLARK_AUDIO_SCENARIO.
    static AudioSystemChoice fromEnvironment(bool leftoverSession);
};

// The desktop's audio server when one answers and no scenario is named; otherwise the
// simulation, running the named scenario or the built-in one. Throws AudioScenarioError when a
// named scenario cannot be read.
ChosenAudioSystem chooseAudioSystem(const AudioSystemChoice& choice);

}  // namespace tonlark
