// Scenario files: any text is a scenario or an AudioScenarioError, never a crash, another
// exception or undefined behaviour.

#include <cstdint>
#include <string_view>

#include "platform/audio/AudioScenarioLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)tonlark::parseAudioScenario(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const tonlark::AudioScenarioError&) {
    }
    return 0;
}
