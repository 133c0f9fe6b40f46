#pragma once

#include <memory>
#include <string>

#include "platform/sound/SoundOutput.h"

namespace tonlark {

// The desktop's sound output, chosen anew at each start: a PipeWire stream when a PipeWire server
// answers, else Qt Multimedia (a PulseAudio server without PipeWire). Choosing at each start is
// what lets a later start find a server that came up after the program did. Failures of a started
// stream are told on the Qt main thread. Main thread only.
//
// The Qt Multimedia output is a loadable module (tonlark-qt-sound.so), opened at the first start
// that finds no PipeWire server and kept open from then on; `qtModule` names another file than
// the program's own (the build tree's, or the installed one for an installed program).
class DesktopSoundOutput final : public SoundOutput {
public:
    explicit DesktopSoundOutput(std::string qtModule = {});
    ~DesktopSoundOutput() override;
    DesktopSoundOutput(const DesktopSoundOutput&) = delete;
    DesktopSoundOutput& operator=(const DesktopSoundOutput&) = delete;

    static SoundOutputFactory factory(std::string qtModule = {});

    bool start(double sampleRate, SoundRender render, std::function<void(std::string)> onFailure,
               std::string& error) override;
    void stop() override;
    bool running() const override { return active_ && active_->running(); }

private:
    std::string qtModule_;
    std::unique_ptr<SoundOutput> active_;
};

}  // namespace tonlark
