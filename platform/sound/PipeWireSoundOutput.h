#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/sound/SoundOutput.h"

namespace tonlark {

// The sound output on a PipeWire server: one playback stream of 32-bit float mono frames at the
// caller's rate, linked by the session manager to the default output. Every start makes a
// connection of its own, so a server that came up after the program started is found. The render
// procedure runs on the stream's real-time thread. Main thread only (the thread that calls start).
class PipeWireSoundOutput final : public SoundOutput {
public:
    // Runs work on the main thread, later (a failure of a started stream is told through it).
    using MainDispatcher = std::function<void(std::function<void()>)>;

    struct Options {
        MainDispatcher dispatcher;
        std::string applicationName = "Tonlark";
        std::string applicationID = "app.tonlark.Tonlark";
        std::string nodeName = "tonlark-sample-mix";  // what the graph calls the stream
        std::string mediaName = "Sample mix";         // what sound settings show beside the program
        std::string description = "Tonlark sample mix";  // what graph tools show
        std::string role = "Music";
        // How long a start waits for the server to take the stream.
        double timeoutSeconds = 5;
    };

    explicit PipeWireSoundOutput(Options options);
    ~PipeWireSoundOutput() override;
    PipeWireSoundOutput(const PipeWireSoundOutput&) = delete;
    PipeWireSoundOutput& operator=(const PipeWireSoundOutput&) = delete;

    bool start(double sampleRate, SoundRender render, std::function<void(std::string)> onFailure,
               std::string& error) override;
    void stop() override;
    bool running() const override { return connection_ != nullptr; }

    // After a failed start: whether it failed because no PipeWire server answered at all (rather
    // than a server that refused the stream).
    bool noServer() const { return noServer_; }

    // The stream's node on the server while it runs (0 before the server has named it).
    std::uint32_t nodeID() const;

    struct Connection;

private:
    Options options_;
    std::unique_ptr<Connection> connection_;
    bool noServer_ = false;
};

}  // namespace tonlark
