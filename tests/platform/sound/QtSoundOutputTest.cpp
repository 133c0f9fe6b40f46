// The desktop's sound output on a private PipeWire stack with a null sink.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cmath>

#include "platform/audio/pipewire/HeadlessAudioStack.h"
#include "platform/audio/pipewire/SinkMonitor.h"
#include "platform/sound/QtSoundOutput.h"

namespace tonlark {
namespace {

void waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

TEST(QtSoundOutput, PullsFromTheRenderOnItsOwnThreadUntilStopped) {
    testing::HeadlessAudioStack stack;
    std::atomic<std::size_t> frames{0};
    std::atomic<bool> onMainThread{false};
    std::atomic<bool> failed{false};
    std::size_t phase = 0;  // the render's own
    const auto main = std::this_thread::get_id();
    QtSoundOutput output;
    std::string error;
    const bool started = output.start(
        16000,
        [&](float* out, std::size_t n) {
            if (std::this_thread::get_id() == main) onMainThread = true;
            // A 500 Hz tone at 0.3.
            for (std::size_t i = 0; i < n; ++i) out[i] = 0.3f * float(std::sin(2 * M_PI * 500 * double(phase++) / 16000));
            frames += n;
        },
        [&](std::string) { failed = true; }, error);
    ASSERT_TRUE(started) << error;
    EXPECT_TRUE(output.running());
    // Half a second of sound is asked for within a few seconds.
    waitFor([&] { return frames.load() >= 8000; }, 5000);
    EXPECT_GE(frames.load(), 8000u);
    EXPECT_FALSE(onMainThread.load());
    // What it renders is what the default output plays.
    testing::SinkMonitor speakers(testing::HeadlessAudioStack::speakers);
    EXPECT_GE(speakers.waitForPeak(0.1f, false, 3.0), 0) << "the sound never reached the speakers";
    output.stop();
    EXPECT_GE(speakers.waitForPeak(0.001f, true, 3.0), 0) << "the speakers still play after the stop";
    EXPECT_FALSE(output.running());
    const std::size_t atStop = frames.load();
    waitFor([] { return false; }, 300);
    EXPECT_EQ(frames.load(), atStop);
    EXPECT_FALSE(failed.load());
    output.stop();  // again: nothing happens
}

}  // namespace
}  // namespace tonlark
