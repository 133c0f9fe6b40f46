#include "platform/proc/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

extern char** environ;

namespace tonlark {
namespace {

using Clock = std::chrono::steady_clock;

// A descriptor closed when it goes out of scope.
class Descriptor final {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// A process descriptor for the child: it names this very process, whatever happens to its pid.
int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Kills the child, which has not been reaped yet (so its pid cannot have been given to another
// process), through its process descriptor when there is one.
void killChild(pid_t pid, int processFD) {
#ifdef SYS_pidfd_send_signal
    if (processFD >= 0 && ::syscall(SYS_pidfd_send_signal, processFD, SIGKILL, nullptr, 0) == 0) return;
#endif
    (void)processFD;
    ::kill(pid, SIGKILL);
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return static_cast<int>(std::min<long long>(left + 1, 60'000));  // +1: never wake just before it
}

// Waits until the child has exited or the deadline passed; true when it exited. Does not reap.
bool waitForExit(pid_t pid, int processFD, Clock::time_point deadline) {
    if (processFD >= 0) {
        for (;;) {
            pollfd p{processFD, POLLIN, 0};
            const int timeout = millisecondsUntil(deadline);
            const int n = ::poll(&p, 1, timeout);
            if (n > 0) return true;
            if (n == 0 && Clock::now() >= deadline) return false;
            if (n < 0 && errno != EINTR) break;  // fall back to polling the status
        }
    }
    for (;;) {
        siginfo_t info{};
        // WNOWAIT leaves the child to be reaped by the caller.
        const int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r == 0 && info.si_pid == pid) return true;
        if (r != 0 && errno == ECHILD) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

ProcessRunResult SpawnProcessRunner::run(const ProcessRunRequest& request) {
    ProcessRunResult result;
    if (request.program.empty() || request.program.front() != '/') return result;  // never searched for

    int pipeFDs[2];
    if (::pipe2(pipeFDs, O_CLOEXEC) != 0) return result;
    Descriptor readEnd(pipeFDs[0]);
    Descriptor writeEnd(pipeFDs[1]);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return result;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return result;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The child starts with no blocked signals and every signal at its default action, whatever
    // the thread that starts it has set up.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argumentCopies;
    argumentCopies.reserve(request.arguments.size() + 1);
    argumentCopies.push_back(request.program);
    argumentCopies.insert(argumentCopies.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (auto& a : argumentCopies) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, request.program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return result;
    writeEnd.reset();

    const auto deadline = Clock::now() + request.timeout;
    Descriptor processFD(openProcessDescriptor(pid));
    bool killed = false;
    const auto stop = [&](ProcessRunResult::Outcome why) {
        killChild(pid, processFD.get());
        killed = true;
        result.outcome = why;
    };

    // Read until the child closes its output, stopping at the limit and at the deadline.
    char buffer[16384];
    while (!killed) {
        if (result.output.size() >= request.outputLimit) {
            stop(ProcessRunResult::Outcome::outputTooLarge);
            break;
        }
        pollfd p{readEnd.get(), POLLIN, 0};
        const int n = ::poll(&p, 1, millisecondsUntil(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            if (Clock::now() < deadline) continue;
            stop(ProcessRunResult::Outcome::timedOut);
            break;
        }
        const std::size_t room = std::min(sizeof buffer, request.outputLimit - result.output.size());
        const ssize_t got = ::read(readEnd.get(), buffer, room);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // end of output (or an unreadable pipe)
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    readEnd.reset();

    // A child that closed its output may still run: it gets until the same deadline.
    if (!killed && !waitForExit(pid, processFD.get(), deadline)) stop(ProcessRunResult::Outcome::timedOut);

    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);

    if (killed) return result;
    if (reaped != pid) {
        result.outcome = ProcessRunResult::Outcome::signalled;  // reaped elsewhere: status unknown
        return result;
    }
    if (WIFEXITED(status)) {
        result.outcome = ProcessRunResult::Outcome::exited;
        result.exitStatus = WEXITSTATUS(status);
    } else {
        result.outcome = ProcessRunResult::Outcome::signalled;
        result.exitStatus = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
    return result;
}

SpawnProcessRunner& SpawnProcessRunner::shared() {
    // Never destroyed: background checks may still use it while the program exits.
    static SpawnProcessRunner* const runner = new SpawnProcessRunner;
    return *runner;
}

}  // namespace tonlark
