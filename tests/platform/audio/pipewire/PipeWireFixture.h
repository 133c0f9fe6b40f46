#pragma once

// A fresh headless stack for each test, our audio system connected to it, and the small waits the
// tests need. Waits are generous: the machine may be busy.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/AudioProbe.h"
#include "platform/audio/pipewire/HeadlessAudioStack.h"
#include "platform/audio/pipewire/PipeWireAudioSystem.h"
#include "platform/audio/pipewire/SinkMonitor.h"

namespace tonlark::testing {

// Listener calls wait here until the test thread, standing for the main thread, runs them.
class QueuedDispatcher final {
public:
    AudioMainDispatcher dispatcher() {
        return [this](std::function<void()> work) {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        };
    }
    std::size_t drain() {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(mutex_);
            work.swap(queue_);
        }
        for (auto& w : work) w();
        return work.size();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

// Polls until the condition holds (running queued listener calls in between); false after the limit.
inline bool eventually(const std::function<bool()>& condition, QueuedDispatcher* queue = nullptr,
                       double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (queue) queue->drain();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (queue) queue->drain();
    return condition();
}

inline std::unique_ptr<PipeWireAudioSystem> connectWhenReady(bool clearStaleTargets = false) {
    std::unique_ptr<PipeWireAudioSystem> audio;
    PipeWireAudioSystem::Options options;
    options.clearStaleTargets = clearStaleTargets;
    eventually([&] { return (audio = PipeWireAudioSystem::connect(options)) != nullptr; });
    if (!audio) return nullptr;
    // Ready once the session manager has chosen the default output.
    eventually([&] { return readU32(*audio, kAudioSystemObject, AudioSelector::defaultOutputDevice) > 0u; });
    return audio;
}

class PipeWireTest : public ::testing::Test {
protected:
    void SetUp() override {
        stack = std::make_unique<HeadlessAudioStack>();
        audio = connectWhenReady();
        ASSERT_NE(audio, nullptr) << "no answer from the stack in " << stack->folder();
        audio->setMainDispatcher(queue.dispatcher());
    }
    void TearDown() override {
        if (audio) audio->setMainDispatcher(nullptr);
        monitor.reset();
        audio.reset();
        stack.reset();
    }

    AudioObjectID device(const std::string& uid) {
        for (AudioObjectID d : readIDs(*audio, kAudioSystemObject, AudioSelector::devices)) {
            AudioStringRef ref = nullptr;
            std::uint32_t size = sizeof ref;
            if (audio->getPropertyData(d, {AudioSelector::deviceUID}, size, &ref) != 0) continue;
            const AudioStringHolder held(ref);
            if (held && held->value() == uid) return d;
        }
        return kAudioNoObject;
    }

    // The process object of a pid, once it is listed and playing.
    AudioObjectID playingProcess(pid_t pid) {
        AudioObjectID found = kAudioNoObject;
        eventually([&] {
            for (AudioObjectID p : readIDs(*audio, kAudioSystemObject, AudioSelector::processObjectList))
                if (readU32(*audio, p, AudioSelector::processPID) == std::uint32_t(pid) &&
                    readU32(*audio, p, AudioSelector::processIsRunningOutput) == 1u)
                    found = p;
            return found != kAudioNoObject;
        });
        return found;
    }

    pid_t play(double peak = 0.5, const std::string& player = "pw-play") {
        return stack->spawn({player, stack->tone(peak).string()});
    }

    SinkMonitor& speakers() {
        if (!monitor) monitor = std::make_unique<SinkMonitor>(HeadlessAudioStack::speakers);
        return *monitor;
    }

    std::unique_ptr<HeadlessAudioStack> stack;
    std::unique_ptr<PipeWireAudioSystem> audio;
    std::unique_ptr<SinkMonitor> monitor;
    QueuedDispatcher queue;
};

}  // namespace tonlark::testing
