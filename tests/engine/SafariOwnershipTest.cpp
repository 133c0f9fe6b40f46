/*
 * Tests how a WebKit helper process is proved to belong to a browser. Most tests ask `isOwned`,
 * which answers at once from stored evidence and may put a check in a queue. The result counts
 * only after the queue has run and `collectFinishedChecks` has taken it in. Processes, clock,
 * launchctl and queue are simulated, so a test decides when time passes and when a check runs. The
 * later tests read coalitions from real scripts instead, and the last one covers the environment
 * setting for the launchctl path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "DiscoveryWorld.h"
#include "engine/SafariOwnership.h"
#include "support/FakePrograms.h"

namespace tonlark {
namespace {

using testing::launchctlReport;

constexpr std::int32_t helperPID = 812;
constexpr std::int32_t hostPID = 502;
// The helper starts 123455 units after the host. Tests shift these values slightly to stand for
// another run under the same pid.
constexpr std::uint64_t helperStart = 1718000000123456;
constexpr std::uint64_t hostStart = 1718000000000001;
const std::string gpuPath =
    "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/com.apple.WebKit.GPU.xpc/Contents/"
    "MacOS/"
    "com.apple.WebKit.GPU";
const std::string playwrightRoot = "/Users/x/Library/Caches/ms-playwright/webkit-2104";

RunningApplication safari() {
    RunningApplication app;
    app.processIdentifier = hostPID;
    app.activationPolicy = ActivationPolicy::regular;
    app.bundleIdentifier = "com.apple.Safari";
    app.executablePath = "/Applications/Safari.app/Contents/MacOS/Safari";
    app.localizedName = "Safari";
    return app;
}

// An ownership checker on a manual clock; its checks wait in a queue and ask a launchctl that
// puts the helper and Safari in the same coalitions.
class WebKitOwnershipTest : public ::testing::Test {
protected:
    WebKitOwnershipTest()
        : ownership(clock, WebKitOwnership::Configuration{"/bin/launchctl", &launchctl, queue.starter()}) {
        table.add({helperPID, 1, gpuPath, helperStart});
        table.add({hostPID, 1, "/Applications/Safari.app/Contents/MacOS/Safari", hostStart});
        installProcessTable(&table);
        launchctl.report(helperPID, launchctlReport(helperPID, "com.apple.Safari"));
        launchctl.report(hostPID, launchctlReport(hostPID, "com.apple.Safari"));
    }
    // The installed pointer refers to the member `table`, so it is cleared here, before the
    // members are destroyed.
    ~WebKitOwnershipTest() override { installProcessTable(nullptr); }

    bool ask(const RunningApplication& host = safari()) {
        return ownership.isOwned(helperPID, host, "com.apple.WebKit.GPU");
    }
    // Built from the constants, not from the process table: after a test changes a start time,
    // this still names the original pair of runs.
    WebKitOwnership::Key key() const {
        return {"com.apple.Safari", helperPID, hostPID, helperStart, hostStart};
    }
    // Runs the waiting checks and hands their results to the main thread.
    void finishChecks() {
        // The order matters: results exist only once the queued checks have run, so collecting
        // first would leave them waiting.
        queue.runAll();
        ownership.collectFinishedChecks();
    }

    // Members are built in this order and destroyed in reverse. `ownership` comes last because it
    // is constructed from the clock, launchctl and queue, and it goes away before them.
    SimulatedProcessTable table;
    ManualClock clock;
    testing::FakeLaunchctl launchctl;
    testing::ManualQueue queue;
    WebKitOwnership ownership;
};

TEST_F(WebKitOwnershipTest, AFirstQuestionStartsOneCheckAndAnswersLater) {
    EXPECT_FALSE(ask());
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_TRUE(ownership.pending().contains(key()));
    clock.advance(0.5);
    EXPECT_FALSE(ask());  // still pending: no second check
    EXPECT_EQ(queue.size(), 1u);

    finishChecks();
    EXPECT_TRUE(ownership.pending().empty());
    // The clock moved 0.5 after the first question, so the time stored is that of the finished
    // check, not of the question.
    EXPECT_EQ(ownership.evidence().at(key()), (WebKitOwnership::Evidence{clock.uptime(), true}));
    const auto requests = launchctl.requests();
    ASSERT_EQ(requests.size(), 2u);  // the helper, then the host
    EXPECT_EQ(requests[0].program, "/bin/launchctl");
    EXPECT_EQ(requests[0].arguments, (std::vector<std::string>{"print", "pid/812"}));
    EXPECT_EQ(requests[1].arguments, (std::vector<std::string>{"print", "pid/502"}));
    EXPECT_EQ(requests[0].outputLimit, 262144u);
    EXPECT_EQ(requests[0].timeout, std::chrono::milliseconds(1000));

    clock.advance(0.9);
    EXPECT_TRUE(ask());  // fresh: answered without a new check
    EXPECT_EQ(queue.size(), 0u);
}

// A check whose thread cannot be started is not left pending: the next question checks again.
TEST_F(WebKitOwnershipTest, ACheckThatCannotStartIsTriedAgainLater) {
    // The starter captures this by reference, so clearing it later lets the same checker start its
    // next check.
    bool refuse = true;
    WebKitOwnership starved(clock, WebKitOwnership::Configuration{
                                       "/bin/launchctl", &launchctl, [&](std::function<void()> task) {
                                           // The same kind of exception `std::thread` throws when
                                           // the system has no resources for another thread. It
                                           // must not escape from `isOwned`.
                                           if (refuse) throw std::system_error(EAGAIN, std::generic_category());
                                           queue.starter()(std::move(task));
                                       }});
    EXPECT_FALSE(starved.isOwned(helperPID, safari(), "com.apple.WebKit.GPU"));
    EXPECT_TRUE(starved.pending().empty());
    refuse = false;
    EXPECT_FALSE(starved.isOwned(helperPID, safari(), "com.apple.WebKit.GPU"));
    EXPECT_TRUE(starved.pending().contains(key()));
    queue.runAll();
    starved.collectFinishedChecks();
    EXPECT_TRUE(starved.isOwned(helperPID, safari(), "com.apple.WebKit.GPU"));
}

TEST_F(WebKitOwnershipTest, EvidenceIsFreshUsableAndDroppedByAge) {
    // Age below 1 answers with no new check. From 1 up to 3 the old answer still stands while a
    // new check is queued. From 3 the answer is false, though the evidence is kept until age 4. At
    // 2.99, for example, the answer is true and one check is queued; at 3.0 it is false with one
    // check queued.
    struct Case {
        double age;
        bool answer;
        bool newCheck;
        bool kept;  // the evidence is still there after the question
    } cases[] = {
        {0.99, true, false, true}, {1.0, true, true, true},  {1.5, true, true, true},
        {2.99, true, true, true},  {3.0, false, true, true}, {3.5, false, true, true},
        {4.0, false, true, false},  // removed before it is looked at
    };
    for (const auto& c : cases) {
        // Each case gets its own clock and checker, so evidence from one case cannot answer
        // another. The queue is shared.
        ManualClock local;
        WebKitOwnership fresh(local,
                              WebKitOwnership::Configuration{"/bin/launchctl", &launchctl, queue.starter()});
        fresh.isOwned(helperPID, safari(), "com.apple.WebKit.GPU");
        queue.runAll();
        fresh.collectFinishedChecks();
        local.advance(c.age);
        EXPECT_EQ(fresh.isOwned(helperPID, safari(), "com.apple.WebKit.GPU"), c.answer) << c.age;
        EXPECT_EQ(queue.size(), c.newCheck ? 1u : 0u) << c.age;
        EXPECT_EQ(fresh.evidence().contains(key()), c.kept) << c.age;
        // Empties the shared queue, so that the next case counts only its own checks.
        queue.runAll();
    }
}

TEST_F(WebKitOwnershipTest, EachPairOfRunsIsItsOwnKey) {
    EXPECT_FALSE(ask());
    // The browser restarted under the same pid: a new key, checked on its own.
    table.setStartTime(hostPID, hostStart + 5);
    EXPECT_FALSE(ask());
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(ownership.pending().size(), 2u);
    // Both checks run while the table holds `hostStart + 5`. The key with that start time is
    // proved, while the key with `hostStart` no longer matches the running process.
    finishChecks();
    EXPECT_TRUE(ask());
    EXPECT_FALSE(ownership.evidence().at(key()).allowed);  // the old run's check saw the new run

    // Unproved evidence ages like proved evidence: it is asked again after a second.
    clock.advance(1.0);
    // Going back to the old start time makes the question use the old key, whose evidence is
    // unproved and now exactly 1 old.
    table.setStartTime(hostPID, hostStart);
    EXPECT_FALSE(ask());
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(WebKitOwnershipTest, PairsThatCannotBeProvedAreNeverChecked) {
    RunningApplication noIdentifier = safari();
    noIdentifier.bundleIdentifier.reset();
    RunningApplication noExecutable = safari();
    noExecutable.executablePath.reset();
    RunningApplication userSafari = safari();  // a Safari outside the system's locations
    userSafari.executablePath = "/Users/x/Applications/Safari.app/Contents/MacOS/Safari";
    for (const auto& host : {noIdentifier, noExecutable, userSafari}) EXPECT_FALSE(ask(host));
    // The helper's executable is the GPU one, so asking about it under another helper name fails.
    EXPECT_FALSE(ownership.isOwned(helperPID, safari(), "com.apple.WebKit.WebContent"));
    EXPECT_FALSE(ownership.isOwned(999, safari(), "com.apple.WebKit.GPU"));  // no path
    table.setStartTime(helperPID, 0);
    EXPECT_FALSE(ask());
    // One count at the end covers all the questions above: none of them queued a check.
    EXPECT_EQ(queue.size(), 0u);
}

TEST_F(WebKitOwnershipTest, ABrowserAutomationBuildOwnsOnlyHelpersStartedAfterIt) {
    // The helper lies under the same root folder as the browser's executable. Its file name ends
    // in .Development, yet the question still uses the plain helper name.
    const std::string helperPath =
        playwrightRoot +
        "/WebKit.framework/Versions/A/XPCServices/com.apple.WebKit.GPU.xpc/Contents/MacOS/"
        "com.apple.WebKit.GPU.Development";
    RunningApplication playwright;
    playwright.processIdentifier = hostPID;
    playwright.bundleIdentifier = "org.webkit.Playwright";
    playwright.executablePath = playwrightRoot + "/Playwright.app/Contents/MacOS/Playwright";
    table.setExecutablePath(helperPID, helperPath);

    table.setStartTime(hostPID, helperStart + 1);  // the helper is older than the browser
    EXPECT_FALSE(ask(playwright));
    EXPECT_EQ(queue.size(), 0u);

    // Now the browser is older by one unit, which is enough to queue a check. The answer is still
    // false because nothing has been proved yet.
    table.setStartTime(hostPID, helperStart - 1);
    EXPECT_FALSE(ask(playwright));
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(WebKitOwnershipTest, VerifyNeedsTheSameCoalitionsAndTheSameRuns) {
    // `verify` is called directly here, so it asks launchctl at once without the queue or stored
    // evidence.
    EXPECT_TRUE(ownership.verify(key()));

    // A helper that restarted between the question and the check.
    table.setStartTime(helperPID, helperStart + 1);
    EXPECT_FALSE(ownership.verify(key()));
    // Restored so that the next refusal can come only from the coalitions.
    table.setStartTime(helperPID, helperStart);

    // The helper's report gives 9051 and 9052. The host's now gives 9051 and 1, so one matching
    // number is not enough.
    launchctl.report(hostPID,
                     launchctlReport(hostPID, "com.apple.Safari", "9051", "1"));  // another jetsam coalition
    EXPECT_FALSE(ownership.verify(key()));

    launchctl.forget(helperPID);  // launchctl fails for the helper: the host is not asked
    const std::size_t before = launchctl.requests().size();
    EXPECT_FALSE(ownership.verify(key()));
    // The host's report still differs, so the refusal alone would not show where the check
    // stopped. A single added request does.
    EXPECT_EQ(launchctl.requests().size(), before + 1);
}

// The coalition read against real child processes that stand in for launchctl.
class LaunchctlProgram : public ::testing::Test {
protected:
    std::optional<LaunchCoalition> read(const std::string& launchctlPath, std::int32_t pid = helperPID) {
        // No starter is given, because `readCoalition` is called directly and nothing is queued.
        const WebKitOwnership ownership(
            clock, WebKitOwnership::Configuration{launchctlPath, &SpawnProcessRunner::shared(), {}});
        return ownership.readCoalition(pid, "com.apple.Safari");
    }
    // A launchctl that prints the file `name` when asked about pid/812 and fails otherwise.
    std::string printing(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the script reads them. Binary mode keeps them unchanged.
        std::ofstream(programs.file(name), std::ios::binary) << bytes;
        // If any of the three conditions fails, the script exits with 64 and prints no report.
        return programs.script(name + ".sh",
                               "[ \"$1\" = print ] && [ \"$2\" = pid/812 ] && [ $# -eq 2 ] || exit 64\n"
                               "exec cat '" +
                                   programs.file(name).string() + "'");
    }
    ManualClock clock;
    testing::FakePrograms programs;
};

TEST_F(LaunchctlProgram, ReadsTheReportOfAProcess) {
    const auto launchctl = printing("report", launchctlReport(helperPID, "com.apple.Safari"));
    EXPECT_EQ(read(launchctl), (LaunchCoalition{"9051", "9052", "com.apple.Safari"}));
    // 81 is the beginning of 812, but the script compares the whole argument, so pid/81 is
    // refused.
    EXPECT_EQ(read(launchctl, 81), std::nullopt);  // asked about another process: it fails
}

TEST_F(LaunchctlProgram, RefusesReportsAtTheSizeLimit) {
    std::string report = launchctlReport(helperPID, "com.apple.Safari");
    std::string padded = report;
    // Adds one line of x characters, with its newline, to reach 262143 bytes, one below the output
    // limit of 262144. The report must be at most 262142 bytes long, or the unsigned subtraction
    // would wrap.
    padded.insert(padded.find("\tstate = running"), std::string(262143 - report.size() - 1, 'x') + "\n");
    ASSERT_EQ(padded.size(), 262143u);
    EXPECT_TRUE(read(printing("below", padded)));
    padded.insert(padded.find("\tstate = running"), "x");
    ASSERT_EQ(padded.size(), 262144u);
    EXPECT_FALSE(read(printing("at", padded)));
}

TEST_F(LaunchctlProgram, ProvesNothingWhenItFails) {
    const std::string report = launchctlReport(helperPID, "com.apple.Safari");
    const std::string reportFile = programs.file("good").string();
    std::ofstream(reportFile) << report;
    // Each body prints a good report and also does something wrong: it exits with 1, sleeps past
    // the one-second timeout, emits the byte 0xFF, which UTF-8 never contains, or writes without
    // end. A readable report alone must therefore not be enough.
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"failing", "cat '" + reportFile + "'; exit 1"},
        {"hanging", "cat '" + reportFile + "'; exec sleep 30"},
        {"invalid", "printf 'pid/812 = {\\n\\377\\n'; cat '" + reportFile + "'"},
        {"endless", "cat '" + reportFile + "'; exec yes"},
    };
    for (const auto& c : cases) {
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_FALSE(read(programs.script(c.name, c.body))) << c.name;
        // Ten seconds leaves ample room above the one-second timeout but is well below the
        // 30-second sleep, so waiting for the script to end by itself would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10)) << c.name;
    }
    // No file was created under this name, so there is no program to start.
    EXPECT_FALSE(read(programs.file("absent").string()));
    EXPECT_FALSE(read(""));
}

// The variable is read again on each call, and an empty value counts as not set. The environment
// belongs to the whole test process, so the variable is removed at the end.
TEST(WebKitOwnershipSetting, LaunchctlComesFromTheEnvironmentWhenSet) {
    ::unsetenv("TONLARK_LAUNCHCTL");
    EXPECT_EQ(WebKitOwnership::defaultLaunchctlPath(), "/bin/launchctl");
    ::setenv("TONLARK_LAUNCHCTL", "/opt/fake/launchctl", 1);
    EXPECT_EQ(WebKitOwnership::defaultLaunchctlPath(), "/opt/fake/launchctl");
    ::setenv("TONLARK_LAUNCHCTL", "", 1);
    EXPECT_EQ(WebKitOwnership::defaultLaunchctlPath(), "/bin/launchctl");
    ::unsetenv("TONLARK_LAUNCHCTL");
}

}  // namespace
}  // namespace tonlark
