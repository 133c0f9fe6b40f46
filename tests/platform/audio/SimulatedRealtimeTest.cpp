#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/audio/AudioProbe.h"
#include "platform/audio/SimulatedAudioSystem.h"

namespace tonlark {
namespace {

using namespace std::chrono_literals;

struct Slow {
    std::atomic<int> inside{0};
    std::atomic<std::uint64_t> calls{0};
};

// Stays inside the cycle for a while, so that a destroy from the main thread lands mid-cycle.
std::int32_t slowIOProc(AudioObjectID, const AudioTimeStamp*, const AudioBufferList*, const AudioTimeStamp*,
                        AudioBufferList*, const AudioTimeStamp*, void* client) {
    auto* s = static_cast<Slow*>(client);
    s->inside.store(1);
    const auto until = std::chrono::steady_clock::now() + 2ms;
    while (std::chrono::steady_clock::now() < until) {
    }
    s->calls.fetch_add(1);
    s->inside.store(0);
    return 0;
}

template <typename F>
bool waitFor(F done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

AudioScenario oneDevice() {
    AudioScenario s;
    AudioDeviceSpec d;
    d.uid = "spk";
    s.devices = {d};
    AudioProcessSpec p;
    p.pid = 100;
    s.processes = {p};
    return s;
}

TEST(SimulatedRealtime, DestroyingAnIOProcedureWaitsForTheCycleInFlight) {
    SimulatedAudioSystem audio(oneDevice());
    auto tapDescription = ProcessTapDescription::stereoMixdown({audio.processWithPID(100)});
    AudioObjectID tap = 0, agg = 0;
    ASSERT_EQ(audio.createProcessTap(tapDescription, tap), 0);
    AggregateDeviceDescription d;
    d.uid = "agg";
    d.taps = {{tapDescription.uuid, true}};
    d.subDevices = {{"spk", 0u, 2u}};
    ASSERT_EQ(audio.createAggregateDevice(d, agg), 0);
    Slow slow;
    AudioDeviceIOProcID io{};
    ASSERT_EQ(audio.createIOProcID(agg, slowIOProc, &slow, io), 0);
    ASSERT_EQ(audio.startDevice(agg, io), 0);
    audio.startRealtime();
    EXPECT_THROW(audio.advance(1), std::logic_error);
    ASSERT_TRUE(waitFor([&] { return slow.calls.load() >= 5; }));
    // Land the destroy while the procedure runs.
    ASSERT_TRUE(waitFor([&] { return slow.inside.load() == 1; }));
    ASSERT_EQ(audio.destroyIOProcID(agg, io), 0);
    EXPECT_EQ(slow.inside.load(), 0);
    const auto calls = slow.calls.load();
    const auto cycles = audio.cycleCount();
    ASSERT_TRUE(waitFor([&] { return audio.cycleCount() >= cycles + 3; }));
    EXPECT_EQ(slow.calls.load(), calls);
    EXPECT_EQ(audio.destroyAggregateDevice(agg), 0);
    EXPECT_EQ(audio.destroyProcessTap(tap), 0);
    audio.stopRealtime();
    EXPECT_FALSE(audio.isRealtime());
}

TEST(SimulatedRealtime, ListenersReachTheDispatcherFromChangesOnAnyThread) {
    SimulatedAudioSystem audio(oneDevice());
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    audio.setMainDispatcher([&](std::function<void()> work) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(work));
    });
    const auto main = std::this_thread::get_id();
    int calls = 0;
    auto block = makeAudioPropertyListenerBlock([&](AudioObjectID, const auto&) {
        EXPECT_EQ(std::this_thread::get_id(), main);
        ++calls;
    });
    const AudioObjectID spk = audio.deviceWithUID("spk");
    ASSERT_EQ(audio.addPropertyListenerBlock(spk, {AudioSelector::isAlive}, block), 0);
    audio.startRealtime();
    std::thread other([&] { audio.unplugDevice(spk); });
    other.join();
    audio.stopRealtime();
    std::deque<std::function<void()>> run;
    {
        std::lock_guard lock(mutex);
        run.swap(queue);
    }
    for (auto& work : run) work();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tonlark
