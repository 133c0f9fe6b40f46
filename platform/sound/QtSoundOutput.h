#pragma once

#include <memory>
#include <string>

#include "platform/sound/SoundOutput.h"

class QThread;

namespace tonlark {

// The desktop's sound output through Qt Multimedia: a QAudioSink on the default output device in
// pull mode, living on a thread of its own, whose reads are served by the caller's render
// procedure on that thread. The stream is 32-bit float mono at the caller's rate where the device
// takes it, else stereo or 16-bit integers, converted from the rendered frames. Main thread only.
class QtSoundOutput final : public SoundOutput {
public:
    QtSoundOutput();
    ~QtSoundOutput() override;
    QtSoundOutput(const QtSoundOutput&) = delete;
    QtSoundOutput& operator=(const QtSoundOutput&) = delete;

    bool start(double sampleRate, SoundRender render, std::function<void(std::string)> onFailure,
               std::string& error) override;
    void stop() override;
    bool running() const override { return worker_ != nullptr; }

private:
    class Worker;
    std::unique_ptr<QThread> thread_;
    Worker* worker_ = nullptr;  // lives on thread_
};

}  // namespace tonlark
