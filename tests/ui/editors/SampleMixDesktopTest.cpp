// The sample mix heard through the desktop's sound output, on a private PipeWire stack. The test's
// environment points at sound servers that are not there until a test starts the stack.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/audio/pipewire/HeadlessAudioStack.h"
#include "platform/audio/pipewire/SinkMonitor.h"
#include "platform/clock/Clock.h"
#include "platform/scheduler/QtScheduler.h"
#include "platform/sound/DesktopSoundOutput.h"
#include "platform/speech/SoundAnalysis.h"
#include "resources/Resources.h"
#include "support/QtWarnings.h"
#include "ui/editors/SampleMixPlayer.h"

namespace tonlark {
namespace {

SampleMixServices desktopServices(QtScheduler& scheduler) {
    SampleMixServices services;
    services.clock = &SystemClock::shared();
    services.scheduler = &scheduler;
    services.analysis = &BuiltInSoundAnalysis::shared();
    services.makeOutput = DesktopSoundOutput::factory();
    services.voiceResource = QString::fromLatin1(Resources::sampleVoice());
    return services;
}

// Runs the main loop until the player plays or says why it does not.
void waitForOutcome(const SampleMixPlayer& player) {
    QElapsedTimer timer;
    timer.start();
    while (!player.playing() && player.status().isEmpty() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Runs first, while Qt Multimedia has not yet looked for a sound server.
TEST(SampleMixDesktop, TryAgainPlaysOnceASoundServerCameUp) {
    QtScheduler scheduler(SystemClock::shared());
    SampleMixPlayer player(desktopServices(scheduler));
    {
        // With no PipeWire server the output looks for another sound server through Qt, which
        // finds none either.
        test::ExpectQtWarning noServer(QStringLiteral("pa_context_connect"), 0);
        player.start();
        waitForOutcome(player);
        EXPECT_FALSE(player.playing());
        EXPECT_EQ(player.status(), QString::fromLatin1(SampleMixPlayer::unavailableText));
    }
    testing::HeadlessAudioStack stack;
    testing::SinkMonitor speakers(testing::HeadlessAudioStack::speakers);
    player.start();  // "Try again"
    waitForOutcome(player);
    ASSERT_TRUE(player.playing()) << player.status().toStdString();
    EXPECT_TRUE(player.status().isEmpty()) << player.status().toStdString();
    EXPECT_GE(speakers.waitForPeak(0.02f, false, 3.0), 0) << "the sample never reached the speakers";
    player.stop();
    EXPECT_GE(speakers.waitForPeak(0.001f, true, 3.0), 0) << "the speakers still play after the stop";
}

TEST(SampleMixDesktop, ThePlainMixReachesTheSpeakersAndStopsWithThePlayer) {
    testing::HeadlessAudioStack stack;
    QtScheduler scheduler(SystemClock::shared());
    testing::SinkMonitor speakers(testing::HeadlessAudioStack::speakers);
    {
        SampleMixPlayer player(desktopServices(scheduler));
        player.start();
        waitForOutcome(player);
        ASSERT_TRUE(player.playing()) << player.status().toStdString();
        // The melody plays from the start (the voice after a second of silence).
        EXPECT_GE(speakers.waitForPeak(0.02f, false, 3.0), 0) << "the sample never reached the speakers";
    }
    // Gone with its player.
    EXPECT_GE(speakers.waitForPeak(0.001f, true, 3.0), 0) << "the speakers still play after the player went";
}

}  // namespace
}  // namespace tonlark
