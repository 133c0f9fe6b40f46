// The desktop's sound output on a private PipeWire stack with a null sink.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>

#include "platform/audio/pipewire/HeadlessAudioStack.h"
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
    const auto main = std::this_thread::get_id();
    QtSoundOutput output;
    std::string error;
    const bool started = output.start(
        16000,
        [&](float* out, std::size_t n) {
            if (std::this_thread::get_id() == main) onMainThread = true;
            for (std::size_t i = 0; i < n; ++i) out[i] = 0.1f;
            frames += n;
        },
        [&](std::string) { failed = true; }, error);
    ASSERT_TRUE(started) << error;
    EXPECT_TRUE(output.running());
    // Half a second of sound is asked for within a few seconds.
    waitFor([&] { return frames.load() >= 8000; }, 5000);
    EXPECT_GE(frames.load(), 8000u);
    EXPECT_FALSE(onMainThread.load());
    output.stop();
    EXPECT_FALSE(output.running());
    const std::size_t atStop = frames.load();
    waitFor([] { return false; }, 300);
    EXPECT_EQ(frames.load(), atStop);
    EXPECT_FALSE(failed.load());
    output.stop();  // again: nothing happens
}

}  // namespace
}  // namespace tonlark
