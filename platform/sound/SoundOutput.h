#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tonlark {

// The program's own sound output: a stream of 32-bit float mono frames at one rate, pulled from
// a render procedure of the caller's on the output's own thread. The desktop's implementation is
// DesktopSoundOutput (a PipeWire stream, or Qt Multimedia where no PipeWire server answers); tests
// use CapturingSoundOutput.
//
// The render procedure fills `frames` frames into `out` each time it is called. It runs on the
// output's thread, so it must not lock, allocate or block; it may be called until `stop` returns.
using SoundRender = std::function<void(float* out, std::size_t frames)>;

class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // Starts pulling from `render` at `sampleRate` frames per second. False, with the reason in
    // `error`, when there is no output device or the device refuses the stream. `onFailure` is
    // called on the main thread when a started stream fails later (the device went away).
    virtual bool start(double sampleRate, SoundRender render, std::function<void(std::string)> onFailure,
                       std::string& error) = 0;
    // Stops pulling; after it returns the render procedure is not called again. Safe to call
    // again and before a start.
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

// Makes one output per run of a player.
using SoundOutputFactory = std::function<std::unique_ptr<SoundOutput>()>;

}  // namespace tonlark
