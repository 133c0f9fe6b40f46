#include "platform/audio/AudioSystemFactory.h"

#include <cstdlib>

#include "platform/audio/AudioScenarioLoader.h"
#include "platform/audio/pipewire/PipeWireAudioSystem.h"

namespace tonlark {

AudioSystemChoice AudioSystemChoice::fromEnvironment(bool leftoverSession) {
    AudioSystemChoice choice;
    const char* scenario = std::getenv("TONLARK_AUDIO_SCENARIO");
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
            chosen.system = PipeWireAudioSystem::connect(options);
        }
        if (chosen.system) return chosen;
    }
    chosen.scenario = audioScenarioFromEnvironment();
    auto simulation = std::make_unique<SimulatedAudioSystem>(*chosen.scenario);
    chosen.simulation = simulation.get();
    chosen.system = std::move(simulation);
    return chosen;
}

}  // namespace tonlark
