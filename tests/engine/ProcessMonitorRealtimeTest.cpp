/*
 * Runs a metering session, a controlled session and a software master side by side while simulated
 * IO plays on its own thread. Notifications meant for the main thread go into a locked queue,
 * which the loop empties once a round. Halfway through, the default output moves; the controlled
 * session sees its route flag, is stopped and is built again on the new device, while the master
 * is stopped for good. After the sessions and the IO have ended, no tap, aggregate device or
 * listener may remain.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/ProcessMonitor.h"
#include "platform/audio/SimulatedAudioSystem.h"

namespace tonlark {
namespace {

using namespace std::chrono_literals;

// A few seconds of sessions in real time: IO procedures run on the simulated IO thread while
// the main thread reads meters, changes settings, follows a change of output and tears down.
TEST(ProcessMonitorRealtime, SessionsRunStopAndRestartWhileTheIOThreadPlays) {
    AudioScenario scenario;
    AudioDeviceSpec speakers, display;
    speakers.uid = "spk";
    display.uid = "dsp";
    scenario.devices = {speakers, display};
    for (int pid : {100, 200, 300}) {
        AudioProcessSpec p;
        p.pid = pid;
        // Gives 200, 400 and 600 Hz for the three processes.
        p.sound.frequency = 200.0 * pid / 100;
        p.sound.levelDB = -12;
        scenario.processes.push_back(p);
    }
    SimulatedAudioSystem audio(scenario);
    std::mutex mutex;
    std::deque<std::function<void()>> mainQueue;
    // Work may arrive from another thread than the one that drains the queue, hence the lock.
    audio.setMainDispatcher([&](std::function<void()> work) {
        std::lock_guard lock(mutex);
        mainQueue.push_back(std::move(work));
    });
    auto drain = [&] {
        // The queue is swapped out under the lock and run without it. Work that dispatches more
        // work would otherwise lock the same mutex twice and deadlock.
        std::deque<std::function<void()>> run;
        {
            std::lock_guard lock(mutex);
            run.swap(mainQueue);
        }
        for (auto& work : run) work();
    };
    const AudioObjectID a = audio.processWithPID(100), b = audio.processWithPID(200),
                        c = audio.processWithPID(300);
    const AudioObjectID spk = audio.deviceWithUID("spk"), dsp = audio.deviceWithUID("dsp");
    // Used for the first start and again after the switch. Equalizer, limiter and leveling are all
    // set, so the IO thread has each of them to apply.
    auto controlled = [&](AudioObjectID device) {
        ProcessMonitor::Options o;
        o.processes = {a};
        o.outputDevice = device;
        o.gain = 0.5f;
        o.equalizer = {2, 0, -2};
        o.limiter = {true, -3, 200};
        o.leveling = true;
        return std::make_unique<ProcessMonitor>(audio, std::move(o));
    };

    audio.startRealtime();
    ProcessMonitor::Options metering;
    metering.processes = {b};
    auto meter = std::make_unique<ProcessMonitor>(audio, std::move(metering));
    auto control = controlled(spk);
    ProcessMonitor::Options softwareMaster;
    softwareMaster.outputDevice = spk;
    // Process a has a controlled session of its own, so the master leaves it out.
    softwareMaster.excludedProcesses = std::vector<AudioObjectID>{a, audio.selfProcess()};
    softwareMaster.gain = 0.8f;
    auto masterSession = std::make_unique<ProcessMonitor>(audio, std::move(softwareMaster));
    enableRenderAnalysis(control->gain());
    std::vector<float> analysis(4096);
    float meterPeak = 0, renderPeak = 0;
    std::uint32_t calls = 0, analysed = 0;
    bool switched = false;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; std::chrono::steady_clock::now() - start < 3s; ++round) {
        std::this_thread::sleep_for(20ms);
        drain();
        // Reading takes what gathered since the last read, so the test keeps the highest peak and
        // adds up the calls.
        meterPeak = std::max(meterPeak, readMeterPeak(meter->meter()));
        calls += readMeterCallCount(meter->meter());
        renderPeak = std::max(renderPeak, readRenderOutputPeak(control->gain()));
        bool overflowed = false;
        analysed += readRenderAnalysis(control->gain(), analysis.data(), 4096, overflowed);
        setRenderGain(control->gain(), round % 2 ? 0.25f : 0.5f);
        setRenderBalance(control->gain(), round % 3 ? -0.5f : 0.5f);
        // The render record is null once the master has been stopped, and the loop goes on after
        // that.
        if (masterSession->gain()) setRenderEqualizer(masterSession->gain(), float(round % 4), 0, 0);
        if (!switched && std::chrono::steady_clock::now() - start > 1500ms) {
            audio.setDefaultOutput(dsp);
            switched = true;
        }
        if (control->routeChanged()) {
            // The old session must refuse its route while it is still running, before it is
            // stopped and replaced.
            EXPECT_THROW(control->validateRoute(), AudioFailure);
            EXPECT_EQ(control->stop(), std::nullopt);
            EXPECT_EQ(masterSession->stop(), std::nullopt);
            control = controlled(dsp);
            // Analysis is enabled on a render record, and the new session has a new one.
            enableRenderAnalysis(control->gain());
        }
    }
    EXPECT_TRUE(switched);
    EXPECT_EQ(control->controlledOutput(), dsp);
    EXPECT_GT(calls, 50u);
    // A tone at -12 dBFS peaks near 0.25, which leaves some room above this limit.
    EXPECT_GT(meterPeak, 0.2f);
    EXPECT_GT(renderPeak, 0.05f);
    EXPECT_GT(analysed, 0u);
    EXPECT_EQ(control->stop(), std::nullopt);
    EXPECT_EQ(meter->stop(), std::nullopt);
    control.reset();
    meter.reset();
    masterSession.reset();
    audio.stopRealtime();
    // Runs notifications still queued for sessions that no longer exist; they must do no harm.
    drain();
    EXPECT_TRUE(audio.liveTaps().empty());
    EXPECT_TRUE(audio.aggregateDevices().empty());
    EXPECT_TRUE(audio.listeners().empty());
    (void)c;
}

}  // namespace
}  // namespace tonlark
