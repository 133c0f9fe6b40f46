/*
 * Stands in for a sound device by letting the caller drive rendering and failures by hand. Each
 * output holds its device strongly and registers itself as current_ on start; pull and fail then
 * reach that output's callbacks through the pointer. The device's one lock guards the state of
 * both classes, so the render procedure must not call back into the device or its outputs.
 */
#include "platform/sound/CapturingSoundOutput.h"

#include <algorithm>

namespace tonlark {

class CapturingSoundDevice::Output final : public SoundOutput {
public:
    explicit Output(std::shared_ptr<CapturingSoundDevice> device) : device_(std::move(device)) {
        std::lock_guard guard(device_->lock_);
        ++device_->alive_;
    }
    ~Output() override {
        // Stopping first clears current_ if it points here, so the device keeps no pointer to a
        // destroyed output. It comes before the guard because stop takes the same non-recursive
        // lock.
        stop();
        std::lock_guard guard(device_->lock_);
        --device_->alive_;
    }

    bool start(double sampleRate, SoundRender render, std::function<void(std::string)> onFailure,
               std::string& error) override {
        std::lock_guard guard(device_->lock_);
        // A second start keeps the first callbacks and rate, and does not count as another start.
        if (running_) return true;
        if (!device_->refusal_.empty()) {
            error = device_->refusal_;
            return false;
        }
        render_ = std::move(render);
        onFailure_ = std::move(onFailure);
        running_ = true;
        device_->current_ = this;
        device_->rate_ = sampleRate;
        ++device_->running_;
        ++device_->starts_;
        return true;
    }

    void stop() override {
        std::lock_guard guard(device_->lock_);
        if (!running_) return;
        running_ = false;
        render_ = nullptr;
        // Copied for failStopped, which may be called after this output is destroyed.
        device_->stoppedFailure_ = onFailure_;
        // Another output may have started since and become current; stopping this one must leave
        // it in place.
        if (device_->current_ == this) device_->current_ = nullptr;
        --device_->running_;
    }

    bool running() const override {
        std::lock_guard guard(device_->lock_);
        return running_;
    }

    // Public so that the device can reach them; it does so under its lock.
    SoundRender render_;
    std::function<void(std::string)> onFailure_;

private:
    std::shared_ptr<CapturingSoundDevice> device_;
    bool running_ = false;
};

SoundOutputFactory CapturingSoundDevice::factory() {
    // The factory does not keep the device alive; once the device is gone it returns null instead
    // of an output.
    std::weak_ptr<CapturingSoundDevice> weak = weak_from_this();
    return [weak]() -> std::unique_ptr<SoundOutput> {
        auto device = weak.lock();
        if (!device) return nullptr;
        return std::make_unique<Output>(device);
    };
}

// An empty reason lifts the refusal. Outputs already running are not affected.
void CapturingSoundDevice::refuseStarts(std::string reason) {
    std::lock_guard guard(lock_);
    refusal_ = std::move(reason);
}

std::size_t CapturingSoundDevice::pull(std::size_t frames) {
    // Rendering holds the lock, so a stop waits for the render to end, as a real output's does.
    std::lock_guard guard(lock_);
    if (!current_ || !current_->render_ || frames == 0) return 0;
    // Zeroed on each pull, so samples the render leaves untouched are captured as silence.
    scratch_.assign(frames, 0.0f);
    current_->render_(scratch_.data(), frames);
    captured_.insert(captured_.end(), scratch_.begin(), scratch_.end());
    return frames;
}

void CapturingSoundDevice::fail(const std::string& reason) {
    // Copied under the lock and called outside it, since the callback may well stop the output,
    // which takes the lock again.
    std::function<void(std::string)> onFailure;
    {
        std::lock_guard guard(lock_);
        if (current_) onFailure = current_->onFailure_;
    }
    if (onFailure) onFailure(reason);
}

void CapturingSoundDevice::failStopped(const std::string& reason) {
    std::function<void(std::string)> onFailure;
    {
        std::lock_guard guard(lock_);
        onFailure = stoppedFailure_;
    }
    if (onFailure) onFailure(reason);
}

int CapturingSoundDevice::running() const {
    std::lock_guard guard(lock_);
    return running_;
}

int CapturingSoundDevice::alive() const {
    std::lock_guard guard(lock_);
    return alive_;
}

int CapturingSoundDevice::starts() const {
    std::lock_guard guard(lock_);
    return starts_;
}

double CapturingSoundDevice::sampleRate() const {
    std::lock_guard guard(lock_);
    return rate_;
}

std::vector<float> CapturingSoundDevice::captured() const {
    std::lock_guard guard(lock_);
    return captured_;
}

void CapturingSoundDevice::clearCaptured() {
    std::lock_guard guard(lock_);
    captured_.clear();
}

}  // namespace tonlark
