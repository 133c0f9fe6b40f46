#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace tonlark {

// One run of a helper program: the program and its arguments (no shell is involved, the
// arguments reach the program as they are), how much of its standard output is wanted and how
// long it may take.
struct ProcessRunRequest final {
    std::string program;                 // absolute path of the executable
    std::vector<std::string> arguments;  // argv[1...]; argv[0] is the program
    std::size_t outputLimit = 1 << 20;   // output of this many bytes or more is refused
    std::chrono::milliseconds timeout{1000};
};

// What came of a run. Only `exited` with status 0 carries output a caller should trust.
struct ProcessRunResult final {
    enum class Outcome {
        exited,          // the program ended by itself; exitStatus holds its status
        launchFailed,    // the program could not be started (missing, not executable, ...)
        timedOut,        // still running at the timeout: killed
        outputTooLarge,  // printed outputLimit bytes or more: reading stopped and it was killed
        signalled,       // ended by a signal that was not ours
    };
    Outcome outcome = Outcome::launchFailed;
    int exitStatus = -1;  // for `exited`; the signal number for `signalled`
    std::string output;   // what was read of its standard output, at most outputLimit bytes

    bool succeeded() const { return outcome == Outcome::exited && exitStatus == 0; }
};

// Runs helper programs as child processes. Blocking; any thread except the main thread.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessRunResult run(const ProcessRunRequest& request) = 0;
};

// The machine's runner: spawns the program with the caller's environment, its standard input
// and standard error on the null device and its standard output on a pipe, and no other open
// file of ours. It reads the pipe until the program closes it, at most outputLimit bytes, and
// kills the program when it reaches the limit or the timeout. The kill goes to the very process
// that was started, never to a later process that was given the same pid: the child is reaped
// by the same call, after any kill. Thread-safe.
class SpawnProcessRunner final : public ProcessRunner {
public:
    ProcessRunResult run(const ProcessRunRequest& request) override;

    static SpawnProcessRunner& shared();
};

}  // namespace tonlark
