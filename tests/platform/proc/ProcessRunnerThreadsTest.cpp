/*
 * Runs eight echo tasks of five rounds each beside one hanging child on the shared runner, and
 * checks that each task reads back its own text while the hanging run ends by its timeout.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/proc/ProcessRunner.h"
#include "platform/proc/UtilityTasks.h"
#include "support/FakePrograms.h"

namespace tonlark {
namespace {

using namespace std::chrono_literals;

// Runs from several threads at once each get their own child's output, also while another
// run is being killed.
TEST(ProcessRunnerThreads, ConcurrentRunsKeepTheirOwnOutput) {
    testing::FakePrograms programs;
    const auto echo = programs.script("echo", R"(printf '%s' "$1")");
    const auto hang = programs.script("hang", "exec sleep 30");
    // Each task writes just its own element and the vector keeps its size, so the tasks need no
    // lock; the elements are read after wait.
    std::vector<std::string> outputs(8);
    ProcessRunResult hung;
    {
        UtilityTasks tasks;
        tasks.start([&] { hung = SpawnProcessRunner::shared().run({hang, {}, 100, 300ms}); });
        for (std::size_t i = 0; i < outputs.size(); ++i)
            tasks.start([&, i] {
                for (int round = 0; round < 5; ++round) {
                    const auto r =
                        SpawnProcessRunner::shared().run({echo, {"run-" + std::to_string(i)}, 100, 5000ms});
                    // The first round finds an empty slot and later ones must repeat its text. The
                    // marker left on a failure equals none of run-0 to run-7.
                    if (!r.succeeded() || (!outputs[i].empty() && outputs[i] != r.output)) {
                        outputs[i] = "mixed up";
                        return;
                    }
                    outputs[i] = r.output;
                }
            });
        tasks.wait();
        EXPECT_EQ(tasks.running(), 0u);
    }
    EXPECT_EQ(hung.outcome, ProcessRunResult::Outcome::timedOut);
    for (std::size_t i = 0; i < outputs.size(); ++i) EXPECT_EQ(outputs[i], "run-" + std::to_string(i));
}

}  // namespace
}  // namespace tonlark
