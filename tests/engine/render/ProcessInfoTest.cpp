/*
 * Checks the process queries first against the running system and then against a table installed
 * by the test. The same query functions serve both: installProcessTable redirects them for the
 * whole process, and passing null returns them to the system's table. Unknown processes are
 * reported through special values and not through exceptions.
 */
#include "engine/render/ProcessInfo.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tonlark {
namespace {

TEST(ProcessInfo, ReadsThisProcessFromTheSystemTable) {
    const auto pid = static_cast<std::int32_t>(getpid());
    const std::uint64_t start = processStartTime(pid);
    const auto now = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                    std::chrono::system_clock::now().time_since_epoch())
                                                    .count());
    EXPECT_GT(start, 0u);
    EXPECT_LE(start, now + 1'000'000);  // the boot time is known to the second
    // The test process must have started within the last hour, which is 3,600,000,000
    // microseconds.
    EXPECT_GT(start + 3'600'000'000ull, now);
    EXPECT_EQ(processStartTime(pid), start);  // the same run reads the same
    EXPECT_EQ(parentProcessID(pid), static_cast<std::int32_t>(getppid()));

    char path[4096] = {};
    const int length = readProcessPath(pid, path, sizeof path);
    EXPECT_EQ(length, static_cast<int>(std::strlen(path)));
    EXPECT_EQ(std::filesystem::path(path), std::filesystem::read_symlink("/proc/self/exe"));
    char tiny[4];
    // A short buffer gets a cut-off path: three characters and the terminator. The result is the
    // length stored, not the full length.
    EXPECT_EQ(readProcessPath(pid, tiny, sizeof tiny), 3);
    EXPECT_EQ(tiny[3], '\0');

    std::ifstream cgroup("/proc/self/cgroup");
    const std::string groupText((std::istreambuf_iterator<char>(cgroup)), std::istreambuf_iterator<char>());
    EXPECT_EQ(processControlGroupText(pid), groupText);
    EXPECT_EQ(processSandboxInfoText(pid), std::nullopt);  // the tests run outside a sandbox
}

TEST(ProcessInfo, UnknownProcessesGiveTheUnknownValues) {
    // The last value is 1,073,741,808, far above Linux's highest possible pid limit of 4,194,304,
    // so no process can have it.
    for (std::int32_t pid : {0, -5, 0x3FFFFFF0}) {
        EXPECT_EQ(processStartTime(pid), 0u) << pid;
        EXPECT_EQ(parentProcessID(pid), -1) << pid;
        char path[64];
        EXPECT_LE(readProcessPath(pid, path, sizeof path), 0) << pid;
        EXPECT_EQ(processControlGroupText(pid), std::nullopt) << pid;
    }
}

TEST(ProcessInfo, ReadsAnInstalledTable) {
    struct Table final : ProcessTable {
        int bsdInfo(std::int32_t pid, ProcessBsdInfo* info, int size) const override {
            // Returning 0 bytes means there is no such process, which the queries turn into their
            // unknown values.
            if (pid != 42 || size < static_cast<int>(sizeof *info)) return 0;
            *info = {42, 7, 1'700'000'000, 250'000};
            return sizeof *info;
        }
        int path(std::int32_t, char* buffer, std::uint32_t) const override {
            std::strcpy(buffer, "/x");
            return 2;
        }
        std::optional<std::string> controlGroupText(std::int32_t pid) const override {
            if (pid != 42) return std::nullopt;
            return "0::/app.slice\n";
        }
        std::optional<std::string> sandboxInfoText(std::int32_t) const override { return std::nullopt; }
    } table;
    installProcessTable(&table);
    // Seconds and microseconds are joined: 1,700,000,000 * 1,000,000 + 250,000.
    EXPECT_EQ(processStartTime(42), 1'700'000'000'250'000ull);
    EXPECT_EQ(parentProcessID(42), 7);
    EXPECT_EQ(processStartTime(43), 0u);
    char path[8];
    EXPECT_EQ(readProcessPath(1, path, sizeof path), 2);
    EXPECT_EQ(processControlGroupText(42), "0::/app.slice\n");
    // The table is a local object, so it must be uninstalled before the test returns or later
    // queries would use a dangling pointer.
    installProcessTable(nullptr);
    EXPECT_NE(processStartTime(static_cast<std::int32_t>(getpid())), 1'700'000'000'250'000ull);
}

}  // namespace
}  // namespace tonlark
