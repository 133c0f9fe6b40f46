// A controlling process for the tests: takes control of the process with the given pid on the
// default output at the given gain, says so, and waits to be killed.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/ProcessMonitor.h"
#include "platform/audio/AudioProbe.h"
#include "platform/audio/pipewire/PipeWireAudioSystem.h"

int main(int argc, char** argv) {
    using namespace tonlark;
    if (argc < 3) return 2;
    const auto pid = static_cast<std::uint32_t>(std::atoi(argv[1]));
    const float gain = static_cast<float>(std::atof(argv[2]));
    auto audio = PipeWireAudioSystem::connect();
    if (!audio) return 3;
    AudioObjectID process = kAudioNoObject;
    for (AudioObjectID p : testing::readIDs(*audio, kAudioSystemObject, AudioSelector::processObjectList))
        if (testing::readU32(*audio, p, AudioSelector::processPID) == pid) process = p;
    const auto output = testing::readU32(*audio, kAudioSystemObject, AudioSelector::defaultOutputDevice);
    if (process == kAudioNoObject || !output) return 4;
    try {
        ProcessMonitor::Options options;
        options.processes = {process};
        options.outputDevice = *output;
        options.gain = gain;
        ProcessMonitor session(*audio, options);
        std::printf("controlling\n");
        std::fflush(stdout);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    } catch (const AudioFailure& failure) {
        std::printf("%s\n", failure.errorDescription().c_str());
        return 5;
    }
}
