#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "DiscoveryWorld.h"

namespace tonlark {
namespace {

using namespace std::chrono_literals;

// Discovery on the main thread while ownership checks read the process table on background
// threads of their own.
class OwnershipOnThreads : public ::testing::Test {
protected:
    OwnershipOnThreads()
        : scenario(parseAudioScenario(R"({"devices": [{"uid": "speakers", "isDefault": true}], "processes": [
            {"pid": 502, "executablePath": "/usr/bin/epiphany", "startTime": 1766000020000000,
             "bundleID": "org.gnome.Epiphany",
             "localizedName": "Web", "activationPolicy": "regular", "hasAudioObject": false},
            {"pid": 515, "parentPid": 502, "startTime": 1766000021500000,
             "executablePath": "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess"}
          ]})")),
          audio(scenario),
          table(audio.processTable()),
          workspace(audio.processTable()),
          hardware(audio),
          mainThread(std::this_thread::get_id()) {
        installProcessTable(&table);
    }
    ~OwnershipOnThreads() override { installProcessTable(nullptr); }

    // Waits (really) until a check has finished.
    void watch(HelperOwnership& ownership) {
        ownership.setFinishedNotifier([this] {
            std::lock_guard lock(mutex);
            ++finished;
            changed.notify_all();
        });
    }
    bool waitForChecks(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return finished >= count; });
    }
    AudioSourceDiscovery discovery(HelperOwnership& ownership) {
        return AudioSourceDiscovery(hardware, workspace, ownership,
                                    {CurrentProcess::id(), std::nullopt, testing::testSDKRoot});
    }

    AudioScenario scenario;
    SimulatedAudioSystem audio;
    SimulatedProcessTable table;
    SimulatedWorkspace workspace;
    AudioHardware hardware;
    ManualClock clock;  // read on this thread only
    std::thread::id mainThread;
    std::mutex mutex;
    std::condition_variable changed;
    int finished = 0;
};

TEST_F(OwnershipOnThreads, AProvedHelperJoinsItsBrowser) {
    HelperOwnership ownership(clock);
    watch(ownership);
    const AudioSourceDiscovery sources = discovery(ownership);
    EXPECT_EQ(sources.discoverAudioSources()[0].id.rfind("pid:", 0), 0u);
    ASSERT_TRUE(waitForChecks(1));
    clock.advance(0.2);
    ownership.collectFinishedChecks();
    const auto list = sources.discoverAudioSources();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, "org.gnome.Epiphany");
    EXPECT_EQ(list[0].name, "Web");
}

// A check held up on its thread never holds up discovery, is never started twice, and its owner
// going away (a model, at quit) never waits for it.
TEST_F(OwnershipOnThreads, AHeldCheckNeverHoldsUpDiscoveryOrItsOwner) {
    std::mutex gate;
    std::condition_variable opened;
    bool open = false, entered = false;
    table.setReadHook([&](std::int32_t) {
        if (std::this_thread::get_id() == mainThread) return;
        std::unique_lock lock(gate);
        entered = true;
        opened.notify_all();
        opened.wait_for(lock, 20s, [&] { return open; });
    });
    {
        HelperOwnership ownership(clock);
        watch(ownership);
        const AudioSourceDiscovery sources = discovery(ownership);
        for (int round = 0; round < 20; ++round) {
            const auto list = sources.discoverAudioSources();
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].name, "WebKitWebProcess");  // on its own while unproved
            EXPECT_EQ(ownership.pending().size(), 1u);    // one check, however often discovery asks
        }
        std::unique_lock lock(gate);
        ASSERT_TRUE(opened.wait_for(lock, 20s, [&] { return entered; }));
    }
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(finished, 0);  // still running: nobody waited for it
    }
    {
        std::lock_guard lock(gate);
        open = true;
        opened.notify_all();
    }
    EXPECT_TRUE(waitForChecks(1));
}

TEST(HelperOwnershipShared, IsOneInstanceForTheProcess) {
    EXPECT_EQ(&HelperOwnership::shared(), &HelperOwnership::shared());
}

}  // namespace
}  // namespace tonlark
