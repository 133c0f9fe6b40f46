// The cost of one discovery round over 50 playing processes: applications with two processes,
// command-line players launched from a shell, the event sounds, unverified tools and a browser's
// web process, a helper with no application identity of its own whose ownership is checked on a
// background thread again and again. Compare with the same world without the helper.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/AudioSourceDiscovery.h"
#include "engine/render/ProcessInfo.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/proc/SimulatedProcessTable.h"
#include "platform/workspace/SimulatedWorkspace.h"

namespace tonlark {
namespace {

AudioProcessSpec process(std::int32_t pid, std::string path, std::int32_t parent = 1) {
    AudioProcessSpec p;
    p.pid = pid;
    p.parentPid = parent;
    p.executablePath = std::move(path);
    p.startTime = 1766000000000000ull + static_cast<std::uint64_t>(pid);
    p.sound.kind = SoundSpec::Kind::silence;  // playing, but nothing to render
    return p;
}

AudioScenario world(int count, bool withHelper) {
    AudioScenario s;
    AudioDeviceSpec speakers;
    speakers.uid = "speakers";
    speakers.isDefault = true;
    s.devices.push_back(speakers);

    // A browser and a terminal without sound of their own, and the shell that starts pw-play.
    const auto application = [&](std::int32_t pid, const std::string& path, const char* id,
                                 const char* name) {
        auto p = process(pid, path);
        p.bundleID = id;
        p.localizedName = name;
        p.activationPolicy = "regular";
        p.hasAudioObject = false;
        s.processes.push_back(p);
    };
    const std::string browserUnit =
        "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Epiphany-4242.scope";
    application(502, "/usr/bin/epiphany", "org.gnome.Epiphany", "Web");
    s.processes.back().controlGroup = browserUnit;
    application(530, "/usr/libexec/gnome-terminal-server", "org.gnome.Terminal", "Terminal");
    auto shell = process(531, "/usr/bin/bash", 530);
    shell.hasAudioObject = false;
    s.processes.push_back(shell);

    int playing = 0;
    if (withHelper) {
        auto helper = process(515, "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess", 502);
        helper.controlGroup = browserUnit;
        s.processes.push_back(helper);
        ++playing;
    }
    for (int i = 0; playing < count; ++i, ++playing) {
        const std::int32_t pid = 2000 + i;
        const std::string app = "App " + std::to_string(i / 5);
        AudioProcessSpec p;
        switch (i % 5) {
            case 0:  // an application
            case 1:  // and a second process of it
                p = process(pid, "/opt/app" + std::to_string(i / 5) + "/bin/app");
                p.bundleID = "com.example.app" + std::to_string(i / 5);
                p.localizedName = app;
                p.activationPolicy = "regular";
                break;
            case 2:
                p = process(pid, "/usr/bin/pw-cat", 531);
                break;
            case 3:
                p = process(pid, "/usr/bin/canberra-gtk-play");
                p.mediaRole = "event";
                break;
            default:
                p = process(pid, "/usr/local/bin/tool" + std::to_string(i));
                p.bundleID = "com.example.tool";
                break;
        }
        s.processes.push_back(p);
    }
    return s;
}

void discovery(benchmark::State& state) {
    const bool withHelper = state.range(1) != 0;
    const auto scenario = world(static_cast<int>(state.range(0)), withHelper);
    SimulatedAudioSystem audio(scenario);
    SimulatedProcessTable table(audio.processTable());
    SimulatedWorkspace workspace(audio.processTable());
    installProcessTable(&table);
    const AudioHardware hardware(audio);

    std::size_t sources = 0;
    {
        HelperOwnership ownership(SystemClock::shared());
        const AudioSourceDiscovery discover(
            hardware, workspace, ownership,
            {static_cast<std::int32_t>(::getpid()), std::nullopt, "/nowhere"});
        for (auto _ : state) {
            const auto list = discover.discoverAudioSources();
            sources = list.size();
            benchmark::DoNotOptimize(list.data());
            ownership.collectFinishedChecks();
        }
        state.counters["sources"] = static_cast<double>(sources);
        state.counters["checksPending"] = static_cast<double>(ownership.pending().size());
        // The checks read the table: let the last one finish before the table goes.
        while (!ownership.pending().empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ownership.collectFinishedChecks();
        }
    }
    installProcessTable(nullptr);
}
BENCHMARK(discovery)->Args({50, 1})->Args({50, 0})->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace tonlark

BENCHMARK_MAIN();
