// The sample mix rendering on another thread while the main thread steps the player, changes the
// levels and stops it: the render sees only its own tracks and the gains' atomic words, and
// nothing renders once the player has stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock/Clock.h"
#include "platform/scheduler/ManualScheduler.h"
#include "platform/sound/CapturingSoundOutput.h"
#include "platform/speech/SoundAnalysis.h"
#include "resources/Resources.h"
#include "ui/editors/SampleMixPlayer.h"

namespace tonlark {
namespace {

TEST(SampleMixThreads, TheOutputThreadRendersWhileTheMainThreadStepsAndStops) {
    ManualClock clock;
    ManualScheduler scheduler(clock);
    auto device = CapturingSoundDevice::make();
    SampleMixServices services;
    services.clock = &clock;
    services.scheduler = &scheduler;
    services.analysis = &BuiltInSoundAnalysis::shared();
    services.makeOutput = device->factory();
    services.voiceResource = QString::fromLatin1(Resources::sampleVoice());

    std::atomic<bool> done{false};
    std::atomic<std::size_t> rendered{0};
    std::atomic<std::size_t> pulls{0};
    std::thread output([&] {
        while (!done.load()) {
            rendered += device->pull(256);
            ++pulls;
        }
    });
    {
        SampleMixPlayer player(services);
        for (int run = 0; run < 3; ++run) {
            player.start(run == 1 ? SampleMixPlayer::SettingsProvider([] { return DuckingSettings(); })
                                  : SampleMixPlayer::SettingsProvider());
            scheduler.runDue();
            ASSERT_TRUE(player.playing());
            for (int step = 0; step < 20; ++step) {
                player.setVoiceLevel(step % 2 ? 0.2 : 0.9);
                player.setMusicLevel(step % 3 ? 0.1 : 0.7);
                scheduler.advance(SampleMixPlayer::stepSeconds);
            }
            player.stop();
            EXPECT_EQ(device->running(), 0);
        }
        player.start();
        scheduler.runDue();
    }  // destroyed while the output thread pulls
    EXPECT_EQ(device->running(), 0);
    // A pull that began before the stop may still finish its block: once two more pulls have
    // ended, every later one began after the stop.
    const std::size_t seen = pulls.load();
    while (pulls.load() < seen + 2) std::this_thread::yield();
    const std::size_t afterStop = rendered.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done = true;
    output.join();
    EXPECT_EQ(rendered.load(), afterStop);
    EXPECT_EQ(device->alive(), 0);
}

}  // namespace
}  // namespace tonlark
