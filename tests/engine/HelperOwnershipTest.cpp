#include <gtest/gtest.h>

#include <system_error>

#include "DiscoveryWorld.h"
#include "engine/HelperOwnership.h"

namespace tonlark {
namespace {

constexpr std::int32_t helperPID = 812;
constexpr std::int32_t hostPID = 502;
constexpr std::uint64_t helperStart = 1718000000123456;
constexpr std::uint64_t hostStart = 1718000000000001;
const std::string scope = "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Epiphany-4242.scope";
const std::string webProcess = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess";

RunningApplication browser() {
    RunningApplication app;
    app.processIdentifier = hostPID;
    app.activationPolicy = ActivationPolicy::regular;
    app.bundleIdentifier = "org.gnome.Epiphany";
    app.executablePath = "/usr/bin/epiphany";
    app.localizedName = "Web";
    return app;
}

// An ownership checker on a manual clock whose checks wait in a queue; the helper is the
// browser's child, both in the unit the desktop launched the browser in.
class HelperOwnershipTest : public ::testing::Test {
protected:
    HelperOwnershipTest() : ownership(clock, HelperOwnership::Configuration{queue.starter()}) {
        table.add({hostPID, 1, "/usr/bin/epiphany", hostStart, scope});
        table.add({helperPID, hostPID, webProcess, helperStart, scope});
        installProcessTable(&table);
    }
    ~HelperOwnershipTest() override { installProcessTable(nullptr); }

    bool ask(const RunningApplication& host = browser()) { return ownership.isOwned(helperPID, host); }
    static HelperOwnership::Key key() { return {"org.gnome.Epiphany", helperPID, hostPID, helperStart, hostStart}; }
    // Runs the waiting checks and hands their results to the main thread.
    void finishChecks() {
        queue.runAll();
        ownership.collectFinishedChecks();
    }

    SimulatedProcessTable table;
    ManualClock clock;
    testing::ManualQueue queue;
    HelperOwnership ownership;
};

TEST_F(HelperOwnershipTest, AFirstQuestionStartsOneCheckAndAnswersLater) {
    EXPECT_FALSE(ask());
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_TRUE(ownership.pending().contains(key()));
    clock.advance(0.5);
    EXPECT_FALSE(ask());  // still pending: no second check
    EXPECT_EQ(queue.size(), 1u);

    finishChecks();
    EXPECT_TRUE(ownership.pending().empty());
    EXPECT_EQ(ownership.evidence().at(key()), (HelperOwnership::Evidence{clock.uptime(), true}));

    clock.advance(0.9);
    EXPECT_TRUE(ask());  // fresh: answered without a new check
    EXPECT_EQ(queue.size(), 0u);
}

// A check whose thread cannot be started is not left pending: the next question checks again.
TEST_F(HelperOwnershipTest, ACheckThatCannotStartIsTriedAgainLater) {
    bool refuse = true;
    HelperOwnership starved(clock, HelperOwnership::Configuration{[&](std::function<void()> task) {
                                if (refuse) throw std::system_error(EAGAIN, std::generic_category());
                                queue.starter()(std::move(task));
                            }});
    EXPECT_FALSE(starved.isOwned(helperPID, browser()));
    EXPECT_TRUE(starved.pending().empty());
    refuse = false;
    EXPECT_FALSE(starved.isOwned(helperPID, browser()));
    EXPECT_TRUE(starved.pending().contains(key()));
    queue.runAll();
    starved.collectFinishedChecks();
    EXPECT_TRUE(starved.isOwned(helperPID, browser()));
}

TEST_F(HelperOwnershipTest, EvidenceIsFreshUsableAndDroppedByAge) {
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
        ManualClock local;
        HelperOwnership fresh(local, HelperOwnership::Configuration{queue.starter()});
        fresh.isOwned(helperPID, browser());
        queue.runAll();
        fresh.collectFinishedChecks();
        local.advance(c.age);
        EXPECT_EQ(fresh.isOwned(helperPID, browser()), c.answer) << c.age;
        EXPECT_EQ(queue.size(), c.newCheck ? 1u : 0u) << c.age;
        EXPECT_EQ(fresh.evidence().contains(key()), c.kept) << c.age;
        queue.runAll();
    }
}

TEST_F(HelperOwnershipTest, EachPairOfRunsIsItsOwnKey) {
    EXPECT_FALSE(ask());
    // The browser restarted under the same pid: a new key, checked on its own.
    table.setStartTime(hostPID, hostStart + 5);
    EXPECT_FALSE(ask());
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(ownership.pending().size(), 2u);
    finishChecks();
    EXPECT_TRUE(ask());  // the new run is still in the helper's unit
    EXPECT_FALSE(ownership.evidence().at(key()).allowed);  // the old run's check saw the new run

    // Unproved evidence ages like proved evidence: it is asked again after a second.
    clock.advance(1.0);
    table.setStartTime(hostPID, hostStart);
    EXPECT_FALSE(ask());
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(HelperOwnershipTest, PairsThatCannotBeProvedAreNeverChecked) {
    RunningApplication noIdentifier = browser();
    noIdentifier.bundleIdentifier.reset();
    RunningApplication ourselves = browser();
    ourselves.bundleIdentifier = "com.brantel.Tonlark";
    RunningApplication itself = browser();
    itself.processIdentifier = helperPID;
    for (const auto& host : {noIdentifier, ourselves, itself}) EXPECT_FALSE(ask(host));
    EXPECT_FALSE(ownership.isOwned(999, browser()));  // a process that is not there
    table.setStartTime(helperPID, 0);
    EXPECT_FALSE(ask());
    EXPECT_EQ(queue.size(), 0u);
}

// Which facts prove that the helper runs as the browser: each case changes the world above.
TEST_F(HelperOwnershipTest, VerifyNeedsAProofAndTheSameRuns) {
    const std::string otherScope = "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Epiphany-77.scope";
    const std::string flatpakScope = "/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.gnome.Epiphany-90.scope";
    struct Case {
        const char* what;
        SimulatedProcessTable::Entry helper;
        SimulatedProcessTable::Entry host;
        bool owned;
    } cases[] = {
        {"child in the same unit", {helperPID, hostPID, webProcess, helperStart, scope},
         {hostPID, 1, "/usr/bin/epiphany", hostStart, scope}, true},
        {"not a child, in the browser's unit", {helperPID, 1, webProcess, helperStart, scope},
         {hostPID, 1, "/usr/bin/epiphany", hostStart, scope}, true},
        {"not a child, in another launch's unit", {helperPID, 1, webProcess, helperStart, otherScope},
         {hostPID, 1, "/usr/bin/epiphany", hostStart, scope}, false},
        {"a child moved to a unit of its own", {helperPID, hostPID, webProcess, helperStart, otherScope},
         {hostPID, 1, "/usr/bin/epiphany", hostStart, scope}, false},
        {"a grandchild, without control groups", {helperPID, 600, webProcess, helperStart},
         {hostPID, 1, "/usr/bin/epiphany", hostStart}, true},
        {"a parent younger than its child (a reused pid)", {helperPID, hostPID, webProcess, helperStart},
         {hostPID, 1, "/usr/bin/epiphany", helperStart + 1}, false},
        {"the same Flatpak instance", {helperPID, 1, webProcess, helperStart, "", "org.gnome.Epiphany", "31"},
         {hostPID, 1, "/app/bin/epiphany", hostStart, "", "org.gnome.Epiphany", "31"}, true},
        {"another instance of the same Flatpak", {helperPID, 1, webProcess, helperStart, "", "org.gnome.Epiphany", "31"},
         {hostPID, 1, "/app/bin/epiphany", hostStart, "", "org.gnome.Epiphany", "32"}, false},
        {"a Flatpak named by its unit only", {helperPID, 1, webProcess, helperStart, flatpakScope},
         {hostPID, 1, "/app/bin/epiphany", hostStart, flatpakScope}, true},
        {"a Flatpak whose instance is unknown", {helperPID, 1, webProcess, helperStart, "", "org.gnome.Epiphany"},
         {hostPID, 1, "/app/bin/epiphany", hostStart, "", "org.gnome.Epiphany"}, false},
        {"another application's Flatpak", {helperPID, 1, webProcess, helperStart, "", "org.example.Other", "31"},
         {hostPID, 1, "/app/bin/epiphany", hostStart, "", "org.example.Other", "31"}, false},
    };
    for (const auto& c : cases) {
        table.add(c.helper);
        table.add(c.host);
        table.add({600, hostPID, "/usr/bin/sh", helperStart - 10});
        EXPECT_EQ(ownership.verify(key()), c.owned) << c.what;
    }

    // A helper that restarted between the question and the check.
    table.add({helperPID, hostPID, webProcess, helperStart + 1, scope});
    table.add({hostPID, 1, "/usr/bin/epiphany", hostStart, scope});
    EXPECT_FALSE(ownership.verify(key()));
}

TEST(HelperAncestors, WalkVerifiedLinksWithinTheGroupUpToTwelve) {
    SimulatedProcessTable table;
    installProcessTable(&table);
    // 100 ← 101 ← … ← 120, each born a microsecond after its parent.
    for (std::int32_t pid = 100; pid <= 120; ++pid)
        table.add({pid, pid == 100 ? 1 : pid - 1, "/usr/bin/x", 1000u + static_cast<std::uint64_t>(pid), "/g"});
    const auto chain = HelperOwnership::ancestors(120, 1120, "/g");
    ASSERT_EQ(chain.size(), HelperOwnership::ancestorLimit);
    EXPECT_EQ(chain.front(), (HelperOwnership::Run{119, 1119}));
    EXPECT_EQ(chain.back(), (HelperOwnership::Run{108, 1108}));

    table.setControlGroup(117, "/other");
    EXPECT_EQ(HelperOwnership::ancestors(120, 1120, "/g").size(), 2u);  // 119, 118
    table.setStartTime(119, 2000);  // 119 is a later run than its "child"
    EXPECT_TRUE(HelperOwnership::ancestors(120, 1120, "/g").empty());
    EXPECT_TRUE(HelperOwnership::ancestors(120, 0, "/g").empty());  // an unknown run has no proved parent
    // The child changes parents while the walk reads it.
    table.setStartTime(119, 1119);
    table.setReadHook([&](std::int32_t pid) {
        if (pid == 119) table.setParent(120, 1);
    });
    EXPECT_TRUE(HelperOwnership::ancestors(120, 1120, "/g").empty());
    installProcessTable(nullptr);
}

}  // namespace
}  // namespace tonlark
