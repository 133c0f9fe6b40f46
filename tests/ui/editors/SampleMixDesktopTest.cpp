// The sample mix heard through the desktop's sound output, on a private PipeWire stack.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/audio/pipewire/HeadlessAudioStack.h"
#include "platform/audio/pipewire/SinkMonitor.h"
#include "platform/clock/Clock.h"
#include "platform/scheduler/QtScheduler.h"
#include "platform/sound/QtSoundOutput.h"
#include "platform/speech/SoundAnalysis.h"
#include "resources/Resources.h"
#include "ui/editors/SampleMixPlayer.h"

namespace tonlark {
namespace {

TEST(SampleMixDesktop, ThePlainMixReachesTheSpeakersAndStopsWithThePlayer) {
    testing::HeadlessAudioStack stack;
    QtScheduler scheduler(SystemClock::shared());
    SampleMixServices services;
    services.clock = &SystemClock::shared();
    services.scheduler = &scheduler;
    services.analysis = &BuiltInSoundAnalysis::shared();
    services.makeOutput = QtSoundOutput::factory();
    services.voiceResource = QString::fromLatin1(Resources::sampleVoice());
    testing::SinkMonitor speakers(testing::HeadlessAudioStack::speakers);
    {
        SampleMixPlayer player(services);
        player.start();
        QElapsedTimer timer;
        timer.start();
        while (!player.playing() && player.status().isEmpty() && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_TRUE(player.playing()) << player.status().toStdString();
        // The melody plays from the start (the voice after a second of silence).
        EXPECT_GE(speakers.waitForPeak(0.02f, false, 3.0), 0) << "the sample never reached the speakers";
    }
    // Gone with its player.
    EXPECT_GE(speakers.waitForPeak(0.001f, true, 3.0), 0) << "the speakers still play after the player went";
}

}  // namespace
}  // namespace tonlark
