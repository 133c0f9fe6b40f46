/*
 * Runs small shell scripts through the shared SpawnProcessRunner and checks the outcome, exit
 * status and captured output it reports. The fixture's FakePrograms supplies the scripts and the
 * paths of files through which a script leaves evidence behind, such as its pid. A run returns
 * once its result is known, so a test can inspect those files and the child's pid right after it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "platform/proc/ProcessRunner.h"
#include "support/FakePrograms.h"

namespace tonlark {
namespace {

using Outcome = ProcessRunResult::Outcome;
using namespace std::chrono_literals;

class ProcessRunnerTest : public ::testing::Test {
protected:
    ProcessRunResult run(const std::string& program, std::vector<std::string> arguments = {},
                         std::size_t limit = 1 << 20, std::chrono::milliseconds timeout = 5000ms) {
        return SpawnProcessRunner::shared().run({program, std::move(arguments), limit, timeout});
    }
    // Reads the pid a script echoed into a file. A missing or empty file gives 0, which the caller
    // must reject, since kill with pid 0 addresses the test's own process group.
    std::int32_t pidWritten(const char* name) {
        std::int32_t pid = 0;
        std::ifstream(programs.file(name)) >> pid;
        return pid;
    }
    testing::FakePrograms programs;
};

TEST_F(ProcessRunnerTest, PassesArgumentsAsTheyAreWithoutAShell) {
    const std::string marker = programs.file("touched").string();
    const auto echo = programs.script("echo", R"(for a in "$@"; do printf '[%s]\n' "$a"; done)");
    // If a shell saw these arguments, the substitution would create the marker file. The last,
    // empty argument must still arrive, as [].
    const auto result = run(echo, {"print", "pid/812", "two words", "$(touch " + marker + ")", ";", ""});
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, "[print]\n[pid/812]\n[two words]\n[$(touch " + marker + ")]\n[;]\n[]\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ProcessRunnerTest, ReportsHowTheProgramEnded) {
    auto result = run(programs.script("fail", "echo partial; exit 3"));
    EXPECT_EQ(result.outcome, Outcome::exited);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.output, "partial\n");
    EXPECT_FALSE(result.succeeded());

    // The shell signals its own pid, so exitStatus carries the signal number instead of an exit
    // code.
    result = run(programs.script("term", "kill -TERM $$"));
    EXPECT_EQ(result.outcome, Outcome::signalled);
    EXPECT_EQ(result.exitStatus, SIGTERM);

    // Its input is the null device: a program that reads it ends at once.
    result = run(programs.script("cat", "exec cat"));
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, "");
}

TEST_F(ProcessRunnerTest, ProgramsThatCannotStartAreLaunchFailures) {
    std::ofstream(programs.file("plain")) << "#!/bin/sh\necho hi\n";  // not executable
    // The bare name sh must fail too: the program is taken as a path and not searched for in PATH.
    for (const std::string& program : {programs.file("missing").string(), programs.file("plain").string(),
                                       std::string("sh"), std::string()}) {
        const auto result = run(program, {"-c", "echo hi"});
        EXPECT_EQ(result.outcome, Outcome::launchFailed) << program;
        EXPECT_EQ(result.output, "") << program;
    }
}

TEST_F(ProcessRunnerTest, AHangingProgramIsKilledAtTheTimeout) {
    // Each body ends in exec, which keeps the shell's pid, so the pid written beforehand is that
    // of the sleep itself.
    struct Case {
        const char* name;
        const char* body;
    } cases[] = {
        {"hang", "echo $$ > hang.pid; echo started; exec sleep 30"},
        // Closing its output does not let it outlive the timeout.
        {"closed", "echo $$ > closed.pid; exec >&-; exec sleep 30"},
    };
    for (const auto& c : cases) {
        const auto script =
            programs.script(c.name, std::string("cd ") + programs.file("").string() + "; " + c.body);
        const auto begin = std::chrono::steady_clock::now();
        const auto result = run(script, {}, 1 << 20, 200ms);
        const auto took = std::chrono::steady_clock::now() - begin;
        EXPECT_EQ(result.outcome, Outcome::timedOut) << c.name;
        EXPECT_LT(took, 10s) << c.name;  // not the 30 s the program wanted
        const std::int32_t pid = pidWritten((std::string(c.name) + ".pid").c_str());
        ASSERT_GT(pid, 0) << c.name;
        // Signal 0 delivers nothing and just asks whether the pid exists. A child killed but not
        // yet reaped would still be found, as a zombie.
        EXPECT_NE(::kill(pid, 0), 0) << c.name << ": killed and reaped";
    }
}

TEST_F(ProcessRunnerTest, ReadingStopsAtTheOutputLimit) {
    const auto bytes = programs.script("bytes", R"(head -c "$1" /dev/zero)");
    // The limit itself is already too much: 999 bytes under a limit of 1000 succeed, while exactly
    // 1000 are reported as too large.
    auto result = run(bytes, {"999"}, 1000);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.output.size(), 999u);

    result = run(bytes, {"1000"}, 1000);
    EXPECT_EQ(result.outcome, Outcome::outputTooLarge);
    EXPECT_LE(result.output.size(), 1000u);

    // A program that never stops printing is stopped and killed rather than buffered.
    result = run(programs.script("endless", "exec yes"), {}, 1000);
    EXPECT_EQ(result.outcome, Outcome::outputTooLarge);
    EXPECT_LE(result.output.size(), 1000u);
}

TEST_F(ProcessRunnerTest, TheChildGetsNoOtherOpenFileOfOurs) {
    const int opened = ::open("/dev/null", O_RDONLY);
    // F_DUPFD picks the lowest free descriptor from 57 up and leaves close-on-exec unset, so a
    // plain fork and exec would pass it on.
    const int fd = ::fcntl(opened, F_DUPFD, 57);  // deliberately inheritable, and above the shell's own
    ::close(opened);
    ASSERT_GE(fd, 57);
    const auto result = run(programs.script("fds", R"(for f in /proc/$$/fd/*; do echo "${f##*/}"; done)"));
    ::close(fd);
    ASSERT_TRUE(result.succeeded());
    // The leading newline lets the searches match whole lines, the first one included, so 57 is
    // not found inside 157.
    const std::string list = "\n" + result.output;
    EXPECT_EQ(list.find("\n" + std::to_string(fd) + "\n"), std::string::npos) << result.output;
    for (const char* standard : {"\n0\n", "\n1\n", "\n2\n"})
        EXPECT_NE(list.find(standard), std::string::npos);
}

}  // namespace
}  // namespace tonlark
