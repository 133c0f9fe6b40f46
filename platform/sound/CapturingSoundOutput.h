#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound/SoundOutput.h"

namespace tonlark {

// A sound device for tests: nothing is heard. The outputs it makes (`factory`) render only when
// the test pulls frames (`pull`, from any thread, as the output's own thread would), and what
// they render is kept for the test to read. The device outlives the outputs a player makes and
// counts them, so a test can see that none is left running.
class CapturingSoundDevice final : public std::enable_shared_from_this<CapturingSoundDevice> {
public:
    static std::shared_ptr<CapturingSoundDevice> make() { return std::shared_ptr<CapturingSoundDevice>(new CapturingSoundDevice); }

    SoundOutputFactory factory();

    // While set, starts fail with this text, as on a machine without an output device.
    void refuseStarts(std::string reason);
    // Renders `frames` frames from the running output and keeps them; nothing (0) while no
    // output runs. Returns the frames rendered.
    std::size_t pull(std::size_t frames);
    // Makes the running output report a failure, as a device that went away does (the output's
    // failure callback then runs on the calling thread).
    void fail(const std::string& reason);
    // Reports a failure from the output stopped last, as one that arrives after its stream was
    // already stopped (the desktop's output reports failures on a later turn of the main loop).
    void failStopped(const std::string& reason);

    int running() const;   // outputs started and not stopped
    int alive() const;     // outputs not yet destroyed
    int starts() const;    // successful starts so far
    double sampleRate() const;  // of the running (or last) output
    std::vector<float> captured() const;
    void clearCaptured();

private:
    class Output;
    CapturingSoundDevice() = default;

    mutable std::mutex lock_;
    std::string refusal_;
    Output* current_ = nullptr;  // the running output
    std::function<void(std::string)> stoppedFailure_;  // of the output stopped last
    int running_ = 0, alive_ = 0, starts_ = 0;
    double rate_ = 0;
    std::vector<float> captured_;
    std::vector<float> scratch_;
};

}  // namespace tonlark
