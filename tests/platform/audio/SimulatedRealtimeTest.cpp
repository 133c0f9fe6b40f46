/*
 * Runs the simulated audio system on its real-time threads and checks what callers may rely on
 * when they change it meanwhile. The IO procedures spin for a millisecond or two and publish their
 * progress through atomics, which the test thread polls with waitFor to act while a procedure is
 * running. Destroying or stopping a procedure must return only after its current call has ended,
 * and no call may follow. The other tests check that listener work goes through the main
 * dispatcher and that two aggregate devices get separate threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/audio/AudioProbe.h"
#include "platform/audio/SimulatedAudioSystem.h"

namespace tonlark {
namespace {

using namespace std::chrono_literals;

// Written by the IO thread and polled by the test thread, hence the atomics. inside is 1 only
// between entry to the procedure and its return.
struct Slow {
    std::atomic<int> inside{0};
    std::atomic<std::uint64_t> calls{0};
};

// Stays inside the cycle for a while, so that a destroy from the main thread lands mid-cycle.
std::int32_t slowIOProc(AudioObjectID, const AudioTimeStamp*, const AudioBufferList*, const AudioTimeStamp*,
                        AudioBufferList*, const AudioTimeStamp*, void* client) {
    auto* s = static_cast<Slow*>(client);
    s->inside.store(1);
    // The spin lasts 2 ms because waitFor looks about once per millisecond; a much shorter stay
    // could slip between two polls and never be seen.
    const auto until = std::chrono::steady_clock::now() + 2ms;
    while (std::chrono::steady_clock::now() < until) {
    }
    // The call is counted before inside is cleared, so whoever sees the procedure finished also
    // sees its call in the count.
    s->calls.fetch_add(1);
    s->inside.store(0);
    return 0;
}

// Polls a condition about every millisecond and gives up after 10 seconds with false, so a broken
// system fails the assertion instead of hanging the test run.
template <typename F>
bool waitFor(F done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The smallest world the tests need: device "spk" and process 100, which they look up again by
// these values. Everything else keeps the defaults of the spec types.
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
    // The aggregate refers to the tap by its UUID and to the speaker by its UID, not by object
    // IDs, so both strings must match what was created earlier.
    d.taps = {{tapDescription.uuid, true}};
    d.subDevices = {{"spk", 0u, 2u}};
    ASSERT_EQ(audio.createAggregateDevice(d, agg), 0);
    Slow slow;
    AudioDeviceIOProcID io{};
    ASSERT_EQ(audio.createIOProcID(agg, slowIOProc, &slow, io), 0);
    ASSERT_EQ(audio.startDevice(agg, io), 0);
    audio.startRealtime();
    // Stepping by hand is refused while the real-time threads drive the cycles.
    EXPECT_THROW(audio.advance(1), std::logic_error);
    ASSERT_TRUE(waitFor([&] { return slow.calls.load() >= 5; }));
    // Land the destroy while the procedure runs.
    ASSERT_TRUE(waitFor([&] { return slow.inside.load() == 1; }));
    ASSERT_EQ(audio.destroyIOProcID(agg, io), 0);
    // Checked once, without waiting: a 1 here would mean the destroy returned in the middle of a
    // call.
    EXPECT_EQ(slow.inside.load(), 0);
    const auto calls = slow.calls.load();
    const auto cycles = audio.cycleCount();
    // Three further cycles prove that the clock still runs, so an unchanged call count means the
    // procedure is gone and not merely that nothing happened.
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
    // The dispatcher only queues the work. It may be called from the thread that made the change,
    // so the queue needs the lock.
    audio.setMainDispatcher([&](std::function<void()> work) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(work));
    });
    const auto main = std::this_thread::get_id();
    // A plain int is enough, because the block runs only when this thread drains the queue below.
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
        // Swapping the queue out under the lock lets the work run without it, so an item that
        // dispatches more work would not deadlock on the mutex.
        run.swap(queue);
    }
    for (auto& work : run) work();
    EXPECT_EQ(calls, 1);
}

// What one device's procedure saw: the threads it ran on and the frame counts it was given.
struct Witness {
    // Guards the two sets; calls and inside are atomics so that the test can poll them without the
    // lock.
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::set<std::uint32_t> frameCounts;
    std::atomic<std::uint64_t> calls{0};
    std::atomic<int> inside{0};
};

std::int32_t witnessIOProc(AudioObjectID, const AudioTimeStamp*, const AudioBufferList* in, const AudioTimeStamp*,
                           AudioBufferList*, const AudioTimeStamp*, void* client) {
    auto* w = static_cast<Witness*>(client);
    w->inside.store(1);
    {
        std::lock_guard lock(w->mutex);  // a test's bookkeeping, not a real-time procedure
        w->threads.insert(std::this_thread::get_id());
        // A frame is taken as 8 bytes, so a first buffer of 4096 bytes is recorded as 512 frames.
        // An empty buffer list is recorded as 0.
        w->frameCounts.insert(in->numberBuffers ? in->buffers[0].dataByteSize / 8 : 0);
    }
    const auto until = std::chrono::steady_clock::now() + 1ms;
    while (std::chrono::steady_clock::now() < until) {
    }
    w->calls.fetch_add(1);
    w->inside.store(0);
    return 0;
}

// In real time the realistic cycles are the default: each device's procedures on a thread of
// their own, frame counts that change; stopping a device still waits for its cycle in flight.
TEST(SimulatedRealtime, DevicesRunTheirProceduresOnThreadsOfTheirOwn) {
    AudioScenario described = oneDevice();
    AudioProcessSpec second;
    second.pid = 200;
    described.processes.push_back(second);
    SimulatedAudioSystem audio(described);
    Witness witnesses[2];
    AudioObjectID aggregates[2] = {}, taps[2] = {};
    AudioDeviceIOProcID procs[2] = {};
    for (int i = 0; i < 2; ++i) {
        // The index selects the process: 0 gives pid 100 and 1 gives pid 200, the two in the
        // scenario.
        auto tapDescription = ProcessTapDescription::stereoMixdown({audio.processWithPID(100 * (i + 1))});
        ASSERT_EQ(audio.createProcessTap(tapDescription, taps[i]), 0);
        AggregateDeviceDescription d;
        d.uid = "agg" + std::to_string(i);
        d.taps = {{tapDescription.uuid, true}};
        // Both aggregates contain the same speaker, so the separate threads expected below belong
        // to the aggregates and not to the hardware under them.
        d.subDevices = {{"spk", 0u, 2u}};
        ASSERT_EQ(audio.createAggregateDevice(d, aggregates[i]), 0);
        ASSERT_EQ(audio.createIOProcID(aggregates[i], witnessIOProc, &witnesses[i], procs[i]), 0);
        ASSERT_EQ(audio.startDevice(aggregates[i], procs[i]), 0);
    }
    audio.startRealtime();
    ASSERT_TRUE(waitFor([&] { return witnesses[0].calls.load() >= 40 && witnesses[1].calls.load() >= 40; }));

    // Stop lands while the first device's procedure runs, and returns once it has finished.
    ASSERT_TRUE(waitFor([&] { return witnesses[0].inside.load() == 1; }));
    ASSERT_EQ(audio.stopDevice(aggregates[0], procs[0]), 0);
    EXPECT_EQ(witnesses[0].inside.load(), 0);
    const auto stoppedAt = witnesses[0].calls.load();
    const auto cycles = audio.cycleCount();
    // The second device was not stopped and keeps the cycle count moving, which gives a first
    // device that was still running time to show itself.
    ASSERT_TRUE(waitFor([&] { return audio.cycleCount() >= cycles + 5; }));
    EXPECT_EQ(witnesses[0].calls.load(), stoppedAt);
    audio.stopRealtime();

    // The sets are read without their mutex from here on, which relies on stopRealtime having
    // ended the procedures' calls.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(witnesses[i].threads.size(), 1u) << i;  // a thread of the device's own...
        EXPECT_FALSE(witnesses[i].threads.contains(std::this_thread::get_id())) << i;
        EXPECT_GT(witnesses[i].frameCounts.size(), 1u) << i;  // ...with changing frame counts
    }
    EXPECT_NE(*witnesses[0].threads.begin(), *witnesses[1].threads.begin());  // ...not the other's
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(audio.destroyIOProcID(aggregates[i], procs[i]), 0);
        EXPECT_EQ(audio.destroyAggregateDevice(aggregates[i]), 0);
        EXPECT_EQ(audio.destroyProcessTap(taps[i]), 0);
    }
}

}  // namespace
}  // namespace tonlark
