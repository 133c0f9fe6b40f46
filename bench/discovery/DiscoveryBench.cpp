// The cost of one discovery round over 50 playing processes: applications with two processes,
// command-line players launched from a shell, the system sounds, unverified tools and a browser's
// WebKit GPU helper whose ownership check runs a launchctl that hangs until it is killed (one
// second later), again and again. The round must never wait for it: compare with the same world
// without the helper.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
    application(502, "/Applications/Safari.app/Contents/MacOS/Safari", "com.apple.Safari", "Safari");
    application(530, "/usr/libexec/gnome-terminal-server", "org.gnome.Terminal", "Terminal");
    auto shell = process(531, "/usr/bin/bash", 530);
    shell.hasAudioObject = false;
    s.processes.push_back(shell);

    int playing = 0;
    if (withHelper) {
        auto helper = process(515,
                              "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/"
                              "com.apple.WebKit.GPU.xpc/Contents/MacOS/com.apple.WebKit.GPU");
        helper.bundleID = "com.apple.WebKit.GPU";
        helper.localizedName = "Safari Graphics and Media";
        helper.activationPolicy = "prohibited";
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

    const auto dir = std::filesystem::temp_directory_path() / ("tonlark-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto launchctl = (dir / "launchctl").string();
    std::ofstream(launchctl) << "#!/bin/sh\nexec sleep 30\n";
    ::chmod(launchctl.c_str(), 0755);

    std::size_t sources = 0;
    {
        WebKitOwnership ownership(SystemClock::shared(), {launchctl, &SpawnProcessRunner::shared(), {}});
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
    }  // waits for the check that still runs (at most a second)
    installProcessTable(nullptr);
    std::filesystem::remove_all(dir);
}
BENCHMARK(discovery)->Args({50, 1})->Args({50, 0})->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace tonlark

BENCHMARK_MAIN();
