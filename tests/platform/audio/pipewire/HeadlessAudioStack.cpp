/*
 * Runs a private PipeWire stack for tests: a session bus, the server with two virtual sinks, the
 * session manager and the PulseAudio server, each as a child process. The constructor writes the
 * configuration, points this process's environment at its own folder and then starts the daemons,
 * which inherit that environment. Daemons and test programs are kept in separate lists; shutdown
 * ends the programs first, then the daemons in reverse order, and puts the environment back.
 * Output of each child goes to a numbered log in the folder, from which run also takes its result.
 */
#include "platform/audio/pipewire/HeadlessAudioStack.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tonlark::testing {
namespace {

using namespace std::chrono_literals;

// Two stereo sinks without hardware. The higher session priority, 1100 against 1000, makes the
// speakers the preferred default output, and object.linger keeps the sinks alive independently of
// a client.
const char* nullSinks = R"(context.objects = [
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = "test-speakers"
             node.description = "Test Speakers" media.class = Audio/Sink
             audio.position = [ FL FR ] priority.session = 1100 object.linger = true } }
  { factory = adapter
    args = { factory.name = support.null-audio-sink node.name = "test-headphones"
             node.description = "Test Headphones" media.class = Audio/Sink
             audio.position = [ FL FR ] priority.session = 1000 object.linger = true } }
]
)";

// The session manager must leave the machine's real devices alone.
const char* noDevices = "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n";
// Kept apart from the other settings because the session manager reads its Bluetooth configuration
// from a folder of its own.
const char* noBluetooth = "bluez_monitor.enabled = false\n";

void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Polls every 5 ms and reaps the child when it has exited. ECHILD also counts as gone, since the
// child may have been reaped earlier. False means that it was still running at the limit.
bool waitExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD)) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Gives the process 5 seconds to obey the signal before killing it, so a stubborn one can take up
// to 10 seconds. The second wait reaps it, so that no zombie stays behind.
void end(pid_t pid, int signal) {
    ::kill(pid, signal);
    if (waitExit(pid, 5s)) return;
    ::kill(pid, SIGKILL);
    waitExit(pid, 5s);
}

}  // namespace

HeadlessAudioStack::HeadlessAudioStack() {
    const auto run = folder() / "run";
    std::filesystem::create_directories(run);
    // A runtime directory is expected to be accessible to its owner alone.
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    write(folder() / "config/pipewire/pipewire.conf.d/50-test-sinks.conf", nullSinks);
    write(folder() / "config/wireplumber/main.lua.d/90-no-hardware.lua", noDevices);
    write(folder() / "config/wireplumber/bluetooth.lua.d/90-no-hardware.lua", noBluetooth);
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"XDG_RUNTIME_DIR", run.string()},
        {"XDG_CONFIG_HOME", (folder() / "config").string()},
        {"XDG_STATE_HOME", (folder() / "state").string()},
        {"XDG_DATA_HOME", (folder() / "data").string()},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (run / "bus").string()},
        {"PIPEWIRE_RUNTIME_DIR", run.string()},
        {"PULSE_RUNTIME_PATH", (run / "pulse").string()},
        {"PIPEWIRE_REMOTE", ""},
        {"PULSE_SERVER", ""},
        {"DISABLE_RTKIT", "1"},
    };
    for (const auto& [key, value] : environment) {
        const char* old = std::getenv(key.c_str());
        // The marker "\x01" stands for a variable that was not set, which differs from one set to
        // an empty string. shutdown relies on it to choose between unsetting and restoring.
        savedEnvironment_.push_back({key, old ? old : std::string("\x01")});
        // An empty value in the table means that the variable must be absent, not set to nothing.
        if (value.empty())
            ::unsetenv(key.c_str());
        else
            ::setenv(key.c_str(), value.c_str(), 1);
    }
    // A destructor doesn't run when its constructor throws, so the daemons already started and the
    // changed environment have to be cleaned up here.
    try {
        // With --nofork the daemon stays the very process that was spawned, so the recorded pid
        // remains valid for signals and waiting.
        start("dbus", {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + (run / "bus").string()});
        waitForPath(run / "bus", "the session bus");
        startServer();
    } catch (...) {
        shutdown();
        throw;
    }
}

HeadlessAudioStack::~HeadlessAudioStack() { shutdown(); }

// Serves both the first start and restarts. The PipeWire server is started unconditionally, so an
// old one must be gone and out of daemons_; the other two are started only when they are not
// listed.
void HeadlessAudioStack::startServer() {
    const auto run = folder() / "run";
    const auto daemonRuns = [&](const std::string& name) {
        return std::any_of(daemons_.begin(), daemons_.end(), [&](const auto& d) { return d.first == name; });
    };
    // A socket file left by the previous server would satisfy the wait below before the new server
    // listens.
    std::filesystem::remove(run / "pipewire-0");
    start("pipewire", {"pipewire"});
    waitForPath(run / "pipewire-0", "the PipeWire server");
    if (!daemonRuns("wireplumber")) start("wireplumber", {"wireplumber"});
    if (!daemonRuns("pipewire-pulse")) {
        std::filesystem::remove(run / "pulse/native");
        start("pipewire-pulse", {"pipewire-pulse"});
        waitForPath(run / "pulse/native", "the PulseAudio server");
    }
}

// Without everything, only the server is stopped and its clients experience the loss. With it, the
// clients are stopped first, so they start anew as well.
void HeadlessAudioStack::restartServer(bool everything) {
    const auto stopDaemon = [&](const std::string& name) {
        for (auto it = daemons_.begin(); it != daemons_.end(); ++it)
            if (it->first == name) {
                end(it->second, SIGTERM);
                // Erasing invalidates the iterator, so the search must end right here.
                daemons_.erase(it);
                return;
            }
    };
    if (everything) {
        stopDaemon("pipewire-pulse");
        stopDaemon("wireplumber");
    }
    stopDaemon("pipewire");
    // The clients of the server that ended with it are started again, as their services would be.
    std::this_thread::sleep_for(200ms);
    // waitpid returns the pid for a client that has exited and 0 for one still running. Dropping
    // the exited ones makes startServer start them again. The bus is left out because startServer
    // would not bring it back.
    for (auto it = daemons_.begin(); it != daemons_.end();) {
        int status = 0;
        if (it->first != "dbus" && ::waitpid(it->second, &status, WNOHANG) == it->second)
            it = daemons_.erase(it);
        else
            ++it;
    }
    startServer();
}

// Returns -1 when no such daemon is listed. Check for it before passing the result to kill, where
// -1 addresses every process the caller may signal.
pid_t HeadlessAudioStack::daemon(const std::string& name) const {
    for (const auto& [n, pid] : daemons_)
        if (n == name) return pid;
    return -1;
}

// Clients go before the servers they use, and the bus, started first, goes last. The lists are
// emptied along the way, so a repeated call finds nothing to do.
void HeadlessAudioStack::shutdown() {
    for (auto it = programs_.rbegin(); it != programs_.rend(); ++it) end(*it, SIGTERM);
    programs_.clear();
    for (auto it = daemons_.rbegin(); it != daemons_.rend(); ++it) end(it->second, SIGTERM);
    daemons_.clear();
    for (const auto& [key, value] : savedEnvironment_) {
        if (value == "\x01")
            ::unsetenv(key.c_str());
        else
            ::setenv(key.c_str(), value.c_str(), 1);
    }
    savedEnvironment_.clear();
}

void HeadlessAudioStack::start(const std::string& name, const std::vector<std::string>& argv) {
    const pid_t pid = spawn(argv);
    // spawn has just appended the pid to programs_; it moves to daemons_ so that it is ended with
    // the daemons and can be found by name.
    programs_.pop_back();
    daemons_.push_back({name, pid});
}

// Returns as soon as the child is forked. A command that can't be executed is not reported here:
// the child exits with 127.
pid_t HeadlessAudioStack::spawn(const std::vector<std::string>& argv) {
    const auto log = folder() / ("log-" + std::to_string(++spawned_) + "-" +
                                 std::filesystem::path(argv.front()).filename().string() + ".txt");
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot start " + argv.front());
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before the death signal was requested, that signal would never come.
        // Comparing with the pid taken before the fork catches this case.
        if (::getppid() != parent) ::_exit(127);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        if (in >= 0) ::dup2(in, 0);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    programs_.push_back(pid);
    return pid;
}

// Meant for pids from spawn; a daemon's pid would remain in daemons_.
void HeadlessAudioStack::stop(pid_t pid, int signal) {
    end(pid, signal);
    std::erase(programs_, pid);
}

// Waits up to 30 seconds, then kills the program. The result is its standard output and error
// together; the exit status is not passed on.
std::string HeadlessAudioStack::run(const std::vector<std::string>& argv) {
    const pid_t pid = spawn(argv);
    // Rebuilds the name that spawn chose, so nothing may be spawned in between. The third child,
    // if it runs pw-dump, writes to log-3-pw-dump.txt.
    const auto log = folder() / ("log-" + std::to_string(spawned_) + "-" +
                                 std::filesystem::path(argv.front()).filename().string() + ".txt");
    if (!waitExit(pid, 30s)) end(pid, SIGKILL);
    std::erase(programs_, pid);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file name carries both parameters, so a repeated request reuses the file: peak 0.5 at 440 Hz
// gives tone-0.5-440.wav.
std::filesystem::path HeadlessAudioStack::tone(double peak, double frequency) {
    std::ostringstream name;
    name << "tone-" << peak << "-" << frequency << ".wav";
    const auto path = folder() / name.str();
    if (std::filesystem::exists(path)) return path;
    // 60 seconds of a stereo sine, 32-bit float at 48 kHz.
    const std::uint32_t rate = 48000, frames = rate * 60, channels = 2;
    std::ofstream out(path, std::ios::binary);
    // The bytes are written in the machine's own order, which matches the little-endian WAV format
    // only on a little-endian host.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    // 2,880,000 frames of 8 bytes make 23,040,000 bytes, and the RIFF size adds 36 for the header
    // fields that follow it.
    const std::uint32_t bytes = frames * channels * 4;
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    // Format 3 marks the samples as IEEE floats; 1 would make readers take them for integers.
    u16(3);
    u16(channels);
    u32(rate);
    u32(rate * channels * 4);
    u16(channels * 4);
    u16(32);
    out.write("data", 4);
    u32(bytes);
    std::vector<float> block(2 * rate);
    for (std::uint32_t second = 0; second < 60; ++second) {
        for (std::uint32_t i = 0; i < rate; ++i) {
            // Time is counted from the start of the file and not of the block, so the sine
            // continues without a jump from one second to the next.
            const double t = double(second * rate + i) / rate;
            block[2 * i] = block[2 * i + 1] = float(peak * std::sin(2 * M_PI * frequency * t));
        }
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 4));
    }
    return path;
}

// Only the path's existence is checked, so a daemon that exits early is noticed after the full 20
// seconds. The exception names the folder because the logs are there.
void HeadlessAudioStack::waitForPath(const std::filesystem::path& path, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(path)) return;
        std::this_thread::sleep_for(10ms);
    }
    throw std::runtime_error(what + " did not start (see " + folder().string() + ")");
}

}  // namespace tonlark::testing
