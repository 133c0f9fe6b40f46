/*
 * Lets audio source discovery run on the test's thread while WebKit ownership checks run
 * elsewhere, through spawned scripts or a runner the test holds back. Discovery starts a check and
 * does not wait for it. The finished notifier then wakes the test, collectFinishedChecks turns the
 * answers into evidence, and the next discovery uses that evidence to decide whether the helper is
 * listed under its browser. The fixture holds the scenario and simulated system they share, and
 * its process table is installed for the whole process while a test runs.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "DiscoveryWorld.h"
#include "support/FakePrograms.h"

namespace tonlark {
namespace {

using namespace std::chrono_literals;

// Discovery on the main thread while ownership checks run launchctl stand-ins on background
// threads of their own.
class OwnershipOnThreads : public ::testing::Test {
protected:
    // The initializers depend on the member order: audio is built from scenario, and table,
    // workspace and hardware from audio. Process 502 has no audio object, so the helper, 515,
    // accounts for the single source the tests expect.
    OwnershipOnThreads()
        : scenario(parseAudioScenario(R"({"devices": [{"uid": "speakers", "isDefault": true}], "processes": [
            {"pid": 502, "executablePath": "/Applications/Safari.app/Contents/MacOS/Safari",
             "startTime": 1766000020000000, "bundleID": "com.apple.Safari", "bundlePath": "/Applications/Safari.app",
             "localizedName": "Safari", "activationPolicy": "regular", "hasAudioObject": false},
            {"pid": 515, "startTime": 1766000021500000, "bundleID": "com.apple.WebKit.GPU",
             "executablePath": "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/com.apple.WebKit.GPU.xpc/Contents/MacOS/com.apple.WebKit.GPU",
             "localizedName": "Safari Graphics and Media", "activationPolicy": "prohibited"}
          ]})")),
          audio(scenario),
          table(audio.processTable()),
          workspace(audio.processTable()),
          hardware(audio) {
        installProcessTable(&table);
    }
    // Runs before the members are destroyed, so the global table pointer is cleared while table
    // still exists.
    ~OwnershipOnThreads() override { installProcessTable(nullptr); }

    // Waits (really) until a check has finished.
    void watch(WebKitOwnership& ownership) {
        // The callback can run on a check's own thread, so the counter is changed under the mutex
        // that waitForChecks also takes.
        ownership.setFinishedNotifier([this] {
            std::lock_guard lock(mutex);
            ++finished;
            changed.notify_all();
        });
    }
    // The count is a total since the fixture was made, not since the last wait. A check that
    // finished before this call is still seen, because the predicate is tested first. False means
    // 20 seconds passed.
    bool waitForChecks(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return finished >= count; });
    }
    AudioSourceDiscovery discovery(WebKitOwnership& ownership) {
        return AudioSourceDiscovery(hardware, workspace, ownership,
                                    {CurrentProcess::id(), std::nullopt, testing::testSDKRoot});
    }

    AudioScenario scenario;
    SimulatedAudioSystem audio;
    SimulatedProcessTable table;
    SimulatedWorkspace workspace;
    AudioHardware hardware;
    ManualClock clock;  // read on this thread only
    testing::FakePrograms programs;
    std::mutex mutex;
    std::condition_variable changed;
    int finished = 0;
};

TEST_F(OwnershipOnThreads, AHangingLaunchctlIsKilledAndNeverHoldsUpDiscovery) {
    // With exec the shell becomes the sleep, so killing the spawned process leaves no child
    // behind. The 30 seconds outlast the 20 that waitForChecks allows, so the test passes only if
    // the check is ended early.
    WebKitOwnership ownership(
        clock, {programs.script("launchctl", "exec sleep 30"), &SpawnProcessRunner::shared(), {}});
    watch(ownership);
    const AudioSourceDiscovery sources = discovery(ownership);
    for (int round = 0; round < 20; ++round) {
        const auto list = sources.discoverAudioSources();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].name, "Safari Graphics and Media");  // on its own while unproved
        EXPECT_EQ(ownership.pending().size(), 1u);             // one check, however often discovery asks
    }
    ASSERT_TRUE(waitForChecks(1));
    ownership.collectFinishedChecks();
    EXPECT_TRUE(ownership.pending().empty());
    ASSERT_EQ(ownership.evidence().size(), 1u);
    // A killed check still leaves evidence, and that evidence is a refusal.
    EXPECT_FALSE(ownership.evidence().begin()->second.allowed);
}

TEST_F(OwnershipOnThreads, AProvedHelperJoinsItsBrowser) {
    std::ofstream(programs.file("515")) << testing::launchctlReport(515, "com.apple.Safari");
    std::ofstream(programs.file("502")) << testing::launchctlReport(502, "com.apple.Safari");
    const std::string dir = programs.file("").string();
    // The script strips pid/ from its second argument, so pid/515 makes it print the file named
    // 515 written above.
    WebKitOwnership ownership(clock, {programs.script("launchctl", "exec cat '" + dir + "'\"${2#pid/}\""),
                                      &SpawnProcessRunner::shared(),
                                      {}});
    watch(ownership);
    const AudioSourceDiscovery sources = discovery(ownership);
    // A result of 0 from rfind at position 0 means the id starts with "pid:", so the helper is
    // still listed on its own.
    EXPECT_EQ(sources.discoverAudioSources()[0].id.rfind("pid:", 0), 0u);
    ASSERT_TRUE(waitForChecks(1));
    clock.advance(0.2);
    ownership.collectFinishedChecks();
    const auto list = sources.discoverAudioSources();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, "com.apple.Safari");
    EXPECT_EQ(list[0].iconName, "com.apple.Safari");
}

// A launchctl stand-in that answers only when the test lets it.
class HeldLaunchctl final : public ProcessRunner {
public:
    // Counts itself as started before blocking, so waitForStart can tell that a run is in flight.
    // The 20 second limit ends the wait even if the test never releases it.
    ProcessRunResult run(const ProcessRunRequest&) override {
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        changed_.wait_for(lock, 20s, [&] { return released_; });
        ++finished_;
        changed_.notify_all();
        return {};
    }
    bool waitForStart() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return started_ > 0; });
    }
    int finished() {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    // Waits for the started runs to count themselves finished, since they still use this object's
    // mutex and flags.
    void releaseAndWait() {
        std::unique_lock lock(mutex_);
        released_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, 20s, [&] { return finished_ == started_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int started_ = 0, finished_ = 0;
    bool released_ = false;
};

// Its owner going away (a model, at quit) never waits for a check in flight.
TEST_F(OwnershipOnThreads, GoingAwayNeverWaitsForACheck) {
    // Declared outside the inner block so that it outlives ownership and the run still using it.
    HeldLaunchctl launchctl;
    {
        WebKitOwnership ownership(clock, {"/bin/launchctl", &launchctl, {}});
        discovery(ownership).discoverAudioSources();
        ASSERT_TRUE(launchctl.waitForStart());
    }
    EXPECT_EQ(launchctl.finished(), 0);  // still running: nobody waited for it
    launchctl.releaseAndWait();
}

TEST(WebKitOwnershipShared, IsOneInstanceForTheProcess) {
    EXPECT_EQ(&WebKitOwnership::shared(), &WebKitOwnership::shared());
}

}  // namespace
}  // namespace tonlark
