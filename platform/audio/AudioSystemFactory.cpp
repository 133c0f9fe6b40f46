/*
 * Chooses between the desktop's audio server and the simulation, and pairs the result with a
 * workspace. A named scenario skips the server; otherwise the simulation is the fallback when
 * connecting yields nothing, and is then marked as a demo.
 */
#include "platform/audio/AudioSystemFactory.h"

#include <cstdlib>

#include "platform/audio/AudioScenarioLoader.h"
#include "platform/audio/pipewire/PipeWireAudioSystem.h"
#include "platform/audio/pipewire/PipeWireWorkspace.h"
#include "platform/workspace/SimulatedWorkspace.h"

namespace tonlark {

AudioSystemChoice AudioSystemChoice::fromEnvironment(bool leftoverSession) {
    AudioSystemChoice choice;
    const char* scenario = std::getenv("TONLARK_AUDIO_SCENARIO");
    // An empty variable counts as unset, the same rule audioScenarioFromEnvironment applies when
    // it picks the scenario.
    choice.scenarioNamed = scenario != nullptr && *scenario != '\0';
    choice.leftoverSession = leftoverSession;
    return choice;
}

ChosenAudioSystem chooseAudioSystem(const AudioSystemChoice& choice) {
    ChosenAudioSystem chosen;
    if (!choice.scenarioNamed) {
        if (choice.connectServer) {
            chosen.system = choice.connectServer(choice.leftoverSession);
        } else {
            PipeWireAudioSystem::Options options;
            options.clearStaleTargets = choice.leftoverSession;
            auto server = PipeWireAudioSystem::connect(options);
            // Built while server still holds the object, before the move below empties it.
            if (server) chosen.workspace = std::make_unique<PipeWireWorkspace>(*server);
            chosen.system = std::move(server);
        }
        if (chosen.system) {
            if (!chosen.workspace) chosen.workspace = std::make_unique<SimulatedWorkspace>();
            return chosen;
        }
    }
    chosen.demo = !choice.scenarioNamed;
    chosen.scenario = audioScenarioFromEnvironment();
    auto simulation = std::make_unique<SimulatedAudioSystem>(*chosen.scenario);
    // Taken before ownership moves to system; it stays valid as long as system keeps the object.
    chosen.simulation = simulation.get();
    chosen.workspace = std::make_unique<SimulatedWorkspace>(simulation->processTable());
    chosen.system = std::move(simulation);
    return chosen;
}

}  // namespace tonlark
