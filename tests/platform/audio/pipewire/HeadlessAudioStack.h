#pragma once

// A private PipeWire desktop audio stack for one test: a session bus, the server with two null
// sinks, the session manager and the PulseAudio server, all under private runtime, config and
// state folders. The environment of this process points at it while it exists, so clients made
// meanwhile (ours and the players it starts) talk to it. Everything it starts is stopped when it
// goes away, and dies with this process if the test crashes.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TemporaryFolder.h"

namespace tonlark::testing {

class HeadlessAudioStack final {
public:
    static constexpr const char* speakers = "test-speakers";      // the default output at start
    static constexpr const char* headphones = "test-headphones";  // a second output

    // Starts the stack and waits until its sockets answer; throws std::runtime_error otherwise.
    HeadlessAudioStack();
    ~HeadlessAudioStack();
    HeadlessAudioStack(const HeadlessAudioStack&) = delete;
    HeadlessAudioStack& operator=(const HeadlessAudioStack&) = delete;

    // Starts a program in the stack's environment; its output goes to a log file in the folder.
    pid_t spawn(const std::vector<std::string>& argv);
    // Sends a signal and waits for the program to end.
    void stop(pid_t pid, int signal);
    // Runs a program to its end and returns what it printed.
    std::string run(const std::vector<std::string>& argv);

    // Stops the server (SIGTERM) and starts it again, as a desktop's restart of the service does:
    // with `everything`, the session manager and the PulseAudio server are restarted too; without
    // it, each of them is started again only when it ended with the server (as a service
    // manager would). Returns once the server's socket is there again.
    void restartServer(bool everything);
    // The process id of a daemon of the stack ("pipewire", "wireplumber", "pipewire-pulse").
    pid_t daemon(const std::string& name) const;

    // A stereo sine WAV file of the given peak level, longer than any test.
    std::filesystem::path tone(double peak, double frequency = 440);

    const std::filesystem::path& folder() const { return folder_.path(); }

private:
    void shutdown();
    void start(const std::string& name, const std::vector<std::string>& argv);
    void startServer();
    void waitForPath(const std::filesystem::path& path, const std::string& what);

    TemporaryFolder folder_;
    std::vector<std::pair<std::string, pid_t>> daemons_;
    std::vector<pid_t> programs_;
    std::vector<std::pair<std::string, std::string>> savedEnvironment_;
    int spawned_ = 0;
};

}  // namespace tonlark::testing
