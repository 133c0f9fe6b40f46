// Tap sessions on a real (headless) PipeWire stack: metering beside the application's own path,
// control through our private sink and render procedure, release, a controller that dies, and
// starts that fail.

#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/ProcessMonitor.h"
#include "platform/audio/pipewire/PipeWireFixture.h"

namespace tonlark::testing {
namespace {

namespace Sel = AudioSelector;

bool near(float value, float expected, float tolerance = 0.02f) { return std::fabs(value - expected) < tolerance; }

class PipeWireTapTest : public PipeWireTest {
protected:
    std::unique_ptr<ProcessMonitor> meter(AudioObjectID process) {
        ProcessMonitor::Options options;
        options.processes = {process};
        return std::make_unique<ProcessMonitor>(*audio, options);
    }
    std::unique_ptr<ProcessMonitor> control(AudioObjectID process, float gain, float balance) {
        ProcessMonitor::Options options;
        options.processes = {process};
        options.outputDevice = device(HeadlessAudioStack::speakers);
        options.gain = gain;
        options.balance = balance;
        return std::make_unique<ProcessMonitor>(*audio, options);
    }

    std::unique_ptr<ProcessMonitor> master(std::vector<AudioObjectID> excluded, float gain) {
        ProcessMonitor::Options options;
        options.outputDevice = device(HeadlessAudioStack::speakers);
        options.excludedProcesses = std::move(excluded);
        options.gain = gain;
        return std::make_unique<ProcessMonitor>(*audio, options);
    }
    // This program's own process object.
    AudioObjectID own() {
        for (AudioObjectID p : readIDs(*audio, kAudioSystemObject, Sel::processObjectList))
            if (readU32(*audio, p, Sel::processPID) == std::uint32_t(::getpid())) return p;
        return kAudioNoObject;
    }

    // The speakers play both channels at about this peak.
    bool hearBoth(float peak) {
        return eventually([&] {
            const auto level = speakers().measure(0.2);
            return near(level.peak[0], peak) && near(level.peak[1], peak);
        });
    }

    // Nothing of ours is left on the server: no node, no stream target.
    ::testing::AssertionResult leftNothing() {
        std::vector<std::string> left;
        const bool none = eventually([&] {
            left = speakers().streamTargets();
            for (const auto& name : speakers().nodeNames())
                if (name.starts_with(PipeWireAudioSystem::privateNodePrefix)) left.push_back(name);
            return left.empty();
        });
        if (none) return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "left on the server:";
        for (const auto& what : left) failure << " " << what;
        failure << "\n" << stack->run({"pw-metadata"}) << stack->run({"pw-cli", "ls", "Node"});
        return failure;
    }
};

TEST_F(PipeWireTapTest, MeteringReadsTheLevelAndLeavesTheOutputUnchanged) {
    const AudioObjectID process = playingProcess(play(0.5));
    ASSERT_NE(process, kAudioNoObject);
    ASSERT_TRUE(hearBoth(0.5f));
    SinkMonitor::Level before;
    ASSERT_TRUE(eventually([&] {
        before = speakers().measure(0.5);
        return near(before.rms[0], 0.5f / std::sqrt(2.0f), 0.005f);
    }));

    auto session = meter(process);
    EXPECT_FALSE(session->controlledOutput().has_value());
    EXPECT_EQ(session->analysisRate(), 48000.0);
    EXPECT_TRUE(eventually([&] { return near(readMeterPeak(session->meter()), 0.5f); }));
    EXPECT_GT(readMeterCallCount(session->meter()), 0u);
    // The application's own path is untouched: the speakers play what they played before (a busy
    // machine may drop a window of the monitor, so a clean one is waited for).
    SinkMonitor::Level during;
    EXPECT_TRUE(eventually([&] {
        during = speakers().measure(0.5);
        for (int c = 0; c < 2; ++c)
            if (!near(during.peak[c], 0.5f) || !near(during.rms[c], before.rms[c], 0.01f)) return false;
        return true;
    })) << during.peak[0] << " " << during.rms[0] << " against " << before.peak[0] << " " << before.rms[0];
    EXPECT_EQ(session->stop(), std::nullopt);
    EXPECT_TRUE(leftNothing());
    EXPECT_TRUE(hearBoth(0.5f));
}

TEST_F(PipeWireTapTest, ControlPlaysOnlyTheRenderedSignalAndReleaseRestoresTheApplication) {
    const AudioObjectID process = playingProcess(play(0.5));
    ASSERT_NE(process, kAudioNoObject);
    ASSERT_TRUE(hearBoth(0.5f));

    // Half the gain, all the way right: the left channel carries nothing of the application.
    auto session = control(process, 0.5f, 1.0f);
    ASSERT_NE(session->gain(), nullptr);
    EXPECT_TRUE(eventually([&] {
        const auto level = speakers().measure(0.3);
        return level.peak[0] < 0.001f && near(level.peak[1], 0.25f);
    })) << "left " << speakers().measure(0.3).peak[0] << " right " << speakers().measure(0.3).peak[1];
    EXPECT_TRUE(eventually([&] { return near(readRenderInputPeak(session->gain()), 0.5f); }));
    EXPECT_FALSE(renderHasFailed(session->gain()));
    EXPECT_NO_THROW(session->validateRoute());
    // The application still plays to the default output, as far as anyone asks.
    EXPECT_EQ(readIDs(*audio, process, Sel::processDevices, AudioScope::output),
              std::vector<AudioObjectID>{device(HeadlessAudioStack::speakers)});

    // Settings reach the render procedure while it runs.
    setRenderBalance(session->gain(), 0.0f);
    setRenderGain(session->gain(), 0.2f);
    EXPECT_TRUE(hearBoth(0.1f));

    EXPECT_EQ(session->stop(), std::nullopt);
    EXPECT_TRUE(hearBoth(0.5f));
    EXPECT_TRUE(leftNothing());
}

TEST_F(PipeWireTapTest, AnotherApplicationOfTheSameRoleIsNotCaptured) {
    const AudioObjectID first = playingProcess(play(0.5));
    ASSERT_NE(first, kAudioNoObject);
    auto session = control(first, 0.0f, 0.0f);
    ASSERT_TRUE(eventually([&] { return speakers().measure(0.2).peak[0] < 0.001f; }));

    // The session manager may route a second player of the same kind after the first; it plays
    // on the output all the same, and only the first stays silenced.
    const pid_t secondPlayer = play(0.3);
    const AudioObjectID second = playingProcess(secondPlayer);
    ASSERT_NE(second, kAudioNoObject);
    EXPECT_TRUE(hearBoth(0.3f));
    EXPECT_TRUE(eventually([&] {
        return readIDs(*audio, second, Sel::processDevices, AudioScope::output) ==
               std::vector<AudioObjectID>{device(HeadlessAudioStack::speakers)};
    }));
    stack->stop(secondPlayer, SIGTERM);

    // A stream that arrives in our private sink uninvited is sent back to the output.
    const auto sink = audio->privateSinkName(session->aggregate());
    ASSERT_TRUE(sink.has_value());
    ASSERT_NE(playingProcess(stack->spawn({"pw-play", "--target", *sink, stack->tone(0.2).string()})),
              kAudioNoObject);
    EXPECT_TRUE(hearBoth(0.2f));
    EXPECT_EQ(session->stop(), std::nullopt);
    EXPECT_TRUE(leftNothing());
}

TEST_F(PipeWireTapTest, AControllerThatIsKilledLeavesTheApplicationAudible) {
    const pid_t player = play(0.5);
    ASSERT_NE(playingProcess(player), kAudioNoObject);
    const pid_t controller = stack->spawn({TONLARK_PIPEWIRE_CONTROL_HELPER, std::to_string(player), "0"});
    ASSERT_TRUE(eventually([&] { return speakers().measure(0.1).peak[0] < 0.001f; })) << "never took control";

    stack->stop(controller, SIGKILL);
    const double back = speakers().waitForPeak(0.4f, false, 5.0, 0.01);
    EXPECT_GE(back, 0.0) << "still muted after 5 s";
    // Within 0.2 s on an idle machine; the margin allows for a busy one.
    EXPECT_LT(back, 0.5) << "audible again after " << back << " s";
    std::ofstream(stack->folder() / "kill-recovery-seconds.txt") << back << "\n";
    std::printf("audible again %.3f s after the controller was killed\n", back);

    // The target the dead run left names a sink that is gone; the next start clears it.
    auto next = connectWhenReady(true);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(leftNothing());
    EXPECT_TRUE(hearBoth(0.5f));
}

TEST_F(PipeWireTapTest, TheSoftwareMasterPlaysEverythingElseThroughItsRender) {
    const pid_t first = play(0.5);
    ASSERT_NE(playingProcess(first), kAudioNoObject);
    ASSERT_TRUE(hearBoth(0.5f));
    ASSERT_NE(own(), kAudioNoObject);

    auto session = master({own()}, 0.5f);
    EXPECT_TRUE(session->isMaster());
    EXPECT_TRUE(hearBoth(0.25f));
    EXPECT_NO_THROW(session->validateRoute());
    // A stream that starts meanwhile is taken too.
    stack->stop(first, SIGTERM);
    ASSERT_NE(playingProcess(play(0.4)), kAudioNoObject);
    EXPECT_TRUE(hearBoth(0.2f));
    EXPECT_EQ(session->stop(), std::nullopt);
    EXPECT_TRUE(hearBoth(0.4f));
    EXPECT_TRUE(leftNothing());
}

TEST_F(PipeWireTapTest, TheSoftwareMasterLeavesTheExcludedApplicationsAlone) {
    const AudioObjectID process = playingProcess(play(0.5));
    ASSERT_NE(process, kAudioNoObject);
    auto controlled = control(process, 0.2f, 0.0f);
    ASSERT_TRUE(hearBoth(0.1f));
    // While this program renders, it plays to the speakers itself.
    EXPECT_TRUE(eventually([&] { return readU32(*audio, own(), Sel::processIsRunningOutput) == 1u; }));

    auto session = master({process, own()}, 0.5f);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto level = speakers().measure(0.5);
    EXPECT_TRUE(near(level.peak[0], 0.1f)) << level.peak[0];
    EXPECT_LT(readRenderInputPeak(session->gain()), 0.001f);

    // Releasing the controlled application does not take it from the master's leave: the
    // application returns to the speakers as it was.
    EXPECT_EQ(session->stop(), std::nullopt);
    EXPECT_EQ(controlled->stop(), std::nullopt);
    EXPECT_TRUE(hearBoth(0.5f));
    EXPECT_TRUE(leftNothing());
}

TEST_F(PipeWireTapTest, FailedStartsLeaveNothingBehind) {
    const pid_t elsewhere =
        stack->spawn({"pw-play", "--target", HeadlessAudioStack::headphones, stack->tone(0.5).string()});
    const AudioObjectID onHeadphones = playingProcess(elsewhere);
    ASSERT_NE(onHeadphones, kAudioNoObject);
    const AudioObjectID process = playingProcess(play(0.5));
    ASSERT_NE(process, kAudioNoObject);
    ASSERT_TRUE(hearBoth(0.5f));

    struct Case {
        const char* what;
        std::function<void()> start;
        std::string expected;
    } cases[] = {
        {"control of a process on another output", [&] { control(onHeadphones, 1, 0); },
         "This app uses a separate audio output; control supports the system default output only failed."},
        {"the software master on a device that is gone", [&] {
             ProcessMonitor::Options options;
             options.outputDevice = 999999;
             options.excludedProcesses = std::vector<AudioObjectID>{};
             ProcessMonitor master(*audio, options);
         },
         "List audio objects failed (PipeWire: No such file or directory)."},
        {"a process that is gone", [&] { meter(999999); },
         "Access app audio failed (PipeWire: No such file or directory)."},
    };
    for (const auto& c : cases) {
        try {
            c.start();
            ADD_FAILURE() << c.what << " started";
        } catch (const AudioFailure& failure) {
            EXPECT_EQ(failure.errorDescription(), c.expected) << c.what;
            EXPECT_FALSE(failure.requiresRestart()) << c.what;
        }
        EXPECT_TRUE(leftNothing()) << c.what;
    }
    EXPECT_TRUE(hearBoth(0.5f));
}

// Lines of the session manager's state files that name one of our nodes.
int privateStateLines(const std::filesystem::path& state) {
    int lines = 0;
    if (!std::filesystem::exists(state)) return 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(state)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            if (line.find(PipeWireAudioSystem::privateNodePrefix) != std::string::npos) ++lines;
    }
    return lines;
}

TEST_F(PipeWireTapTest, ControlLeavesTheSessionManagersStateAlone) {
    const AudioObjectID process = playingProcess(play(0.5));
    ASSERT_NE(process, kAudioNoObject);
    const AudioObjectID speakersDevice = device(HeadlessAudioStack::speakers);
    for (int start = 0; start < 20; ++start) {
        // The stream is back on the output before control starts again.
        ASSERT_TRUE(eventually([&] { return readIDs(*audio, process, Sel::processDevices, AudioScope::output) ==
                                            std::vector<AudioObjectID>{speakersDevice}; }, &queue));
        auto session = control(process, 0.25f, 0);
        if (start == 0) {
            ASSERT_TRUE(hearBoth(0.125f));
        }
        EXPECT_EQ(session->stop(), std::nullopt);
    }
    EXPECT_TRUE(leftNothing());
    // The session manager writes its state a little later.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(privateStateLines(stack->folder() / "state"), 0);
}

// The stack's outputs are null sinks that announce no driver priority: nothing but being the
// only driver in the graph makes the output drive.
TEST_F(PipeWireTapTest, TheOutputDrivesTheControlledStreamAndThePrivateNodes) {
    const AudioObjectID process = playingProcess(play(0.5));
    ASSERT_NE(process, kAudioNoObject);
    auto session = control(process, 0.25f, 0);
    ASSERT_TRUE(hearBoth(0.125f));
    const auto output = audio->nodeOf(device(HeadlessAudioStack::speakers));
    const auto stream = audio->nodeOf(process);
    const auto filter = audio->nodeOf(session->aggregate());
    const auto sink = audio->privateSinkNode(session->aggregate());
    ASSERT_TRUE(output && stream && filter && sink);
    // As the private nodes' own cycles tell it...
    EXPECT_TRUE(eventually([&] {
        return audio->drivingNode(session->aggregate()) == output &&
               audio->sinkDrivingNode(session->aggregate()) == output;
    })) << "filter driven by " << audio->drivingNode(session->aggregate()).value_or(0) << ", sink by "
        << audio->sinkDrivingNode(session->aggregate()).value_or(0) << ", output " << *output;
    // ...and as the server's profiler reports every node's cycles.
    const std::pair<const char*, std::uint32_t> nodes[] = {
        {"the controlled stream", *stream},
        {"the filter", *filter},
        {"the private sink", *sink},
        {"the output", *output}};
    for (const auto& [what, node] : nodes)
        EXPECT_TRUE(eventually([&, node = node] { return speakers().driverOf(node) == output; }))
            << what << " (node " << node << ") driven by " << speakers().driverOf(node).value_or(0)
            << ", the output is " << *output;
    // Nor does either private node offer itself as a driver, as the server lists them.
    for (const std::uint32_t node : {*filter, *sink}) {
        const std::string info = stack->run({"pw-cli", "info", std::to_string(node)});
        EXPECT_NE(info.find("node.name"), std::string::npos) << info;
        EXPECT_EQ(info.find("node.driver = \"true\""), std::string::npos) << info;
    }
    EXPECT_EQ(session->stop(), std::nullopt);
}

TEST_F(PipeWireTapTest, ASessionWhoseNodeIsRemovedByAnotherProgramLapses) {
    const AudioObjectID process = playingProcess(play(0.5));
    ASSERT_NE(process, kAudioNoObject);
    auto session = control(process, 0.25f, 0);
    ASSERT_TRUE(hearBoth(0.125f));
    stack->run({"pw-cli", "destroy", std::to_string(*audio->privateSinkNode(session->aggregate()))});
    EXPECT_TRUE(eventually([&] { return session->routeChanged(); }, &queue));
    EXPECT_EQ(readU32(*audio, session->aggregate(), Sel::isAlive), 0u);
    EXPECT_THROW(session->validateRoute(), AudioFailure);
    // The application plays to the output again by itself, at its own level.
    EXPECT_TRUE(hearBoth(0.5f));
    EXPECT_EQ(session->stop(), std::nullopt);
    EXPECT_TRUE(leftNothing());
}

// A session manager that is stuck never takes up the private sink, so the streams cannot move:
// the session lapses after a while instead of claiming a control it never had, and the
// application plays on at its own level throughout.
TEST_F(PipeWireTapTest, ControlWithoutAWorkingSessionManagerLapses) {
    const AudioObjectID process = playingProcess(play(0.5));
    ASSERT_NE(process, kAudioNoObject);
    ASSERT_TRUE(hearBoth(0.5f));
    const pid_t manager = stack->daemon("wireplumber");
    ::kill(manager, SIGSTOP);
    auto session = control(process, 0.25f, 0);
    EXPECT_TRUE(hearBoth(0.5f));
    EXPECT_TRUE(eventually([&] { return session->routeChanged(); }, &queue, 5));
    EXPECT_EQ(readU32(*audio, session->aggregate(), Sel::isAlive), 0u);
    EXPECT_THROW(session->validateRoute(), AudioFailure);
    EXPECT_TRUE(hearBoth(0.5f));
    ::kill(manager, SIGCONT);
    EXPECT_EQ(session->stop(), std::nullopt);
    EXPECT_TRUE(leftNothing());
}

TEST_F(PipeWireTapTest, AServerRestartLapsesTheSessionsAndTheSystemReconnects) {
    const AudioObjectID process = playingProcess(play(0.5));
    ASSERT_NE(process, kAudioNoObject);
    auto session = control(process, 0.25f, 0);
    ASSERT_TRUE(hearBoth(0.125f));
    monitor.reset();
    const AudioObjectID before = device(HeadlessAudioStack::speakers);
    stack->restartServer(false);
    EXPECT_TRUE(eventually([&] { return session->routeChanged(); }, &queue));
    EXPECT_EQ(readU32(*audio, session->aggregate(), Sel::isAlive), 0u);
    EXPECT_EQ(session->stop(), std::nullopt);
    EXPECT_TRUE(eventually(
        [&] {
            return readU32(*audio, kAudioSystemObject, Sel::serverState) == 0u &&
                   device(HeadlessAudioStack::speakers) != kAudioNoObject;
        },
        &queue, 10));
    EXPECT_NE(device(HeadlessAudioStack::speakers), before);
    // Sessions start on the new connection.
    const AudioObjectID again = playingProcess(play(0.5));
    ASSERT_NE(again, kAudioNoObject);
    auto next = control(again, 0.25f, 0);
    EXPECT_TRUE(hearBoth(0.125f));
    const auto trips = audio->roundTrips();
    std::printf("round trips: %llu, mean %.2f ms, longest %.2f ms\n", (unsigned long long)trips.count,
                trips.count ? trips.totalSeconds / trips.count * 1000 : 0.0, trips.longestSeconds * 1000);
}

// A control start and a control stop, heard on the sink's monitor at two graph quanta: the
// application's tone (peak 0.5) is never silent for longer than a quantum. At the start it is
// never heard twice; at the stop, when the output takes the stream back, for at most a quantum.
class PipeWireSwitchGapTest : public PipeWireTapTest, public ::testing::WithParamInterface<int> {};

TEST_P(PipeWireSwitchGapTest, SwitchingControlAddsAtMostOneQuantumOfSilence) {
    const std::size_t quantum = GetParam();
    stack->run({"pw-metadata", "-n", "settings", "0", "clock.force-quantum", std::to_string(quantum)});
    const AudioObjectID process = playingProcess(play(0.5));
    ASSERT_NE(process, kAudioNoObject);
    ASSERT_TRUE(hearBoth(0.5f));
    // The tone itself is quiet for a sample or two at each zero crossing; heard twice, it is
    // louder than the loud level in about 59 % of its frames.
    const std::size_t zeroCrossing = 4, bound = quantum + zeroCrossing;
    // A switch's own gap, or overlap, is the smallest of up to ten tries: a busy machine misses
    // cycles at random, while a switch that cannot be done within a quantum never is. The start
    // never overlaps, not even once.
    std::size_t startGap = SIZE_MAX, stopGap = SIZE_MAX, loudAtStop = SIZE_MAX, loudAtStart = 0;
    SinkMonitor::Switch started, stopped;
    const AudioObjectID output = device(HeadlessAudioStack::speakers);
    for (int attempt = 0; attempt < 10; ++attempt) {
        ASSERT_TRUE(eventually([&] { return readIDs(*audio, process, Sel::processDevices, AudioScope::output) ==
                                            std::vector<AudioObjectID>{output}; }, &queue));
        speakers().measure(0.5);
        speakers().since(true);
        auto session = control(process, 1.0f, 0);
        speakers().measure(0.5);
        started = speakers().since(true);
        EXPECT_EQ(session->stop(), std::nullopt);
        speakers().measure(0.5);
        stopped = speakers().since(true);
        std::printf("quantum %zu: gap at the start %zu frames, at the stop %zu; loud frames at the start %zu, "
                    "at the stop %zu\n",
                    quantum, started.longestGap, stopped.longestGap, started.loudFrames, stopped.loudFrames);
        startGap = std::min(startGap, started.longestGap);
        stopGap = std::min(stopGap, stopped.longestGap);
        loudAtStart = std::max(loudAtStart, started.loudFrames);
        loudAtStop = std::min(loudAtStop, stopped.loudFrames);
        if (attempt >= 2 && startGap <= bound && stopGap <= bound && loudAtStop * 100 / 59 <= bound) break;
    }
    EXPECT_LE(startGap, bound);
    EXPECT_LE(stopGap, bound);
    EXPECT_EQ(loudAtStart, 0u);
    EXPECT_LE(loudAtStop * 100 / 59, bound);
}

INSTANTIATE_TEST_SUITE_P(Quanta, PipeWireSwitchGapTest, ::testing::Values(1024, 256));

}  // namespace
}  // namespace tonlark::testing
