#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>

#include "platform/defaults/FileUserDefaults.h"
#include "platform/defaults/StandardFolders.h"
#include "support/Files.h"
#include "support/TemporaryFolder.h"

namespace tonlark {
namespace {

namespace fs = std::filesystem;

using testing::readFile;
using testing::writeFile;

int temporaryFilesIn(const fs::path& folder) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        n += e.path().filename().string().find(".tmp") != std::string::npos;
    }
    return n;
}

class FileUserDefaultsTest : public ::testing::Test {
protected:
    testing::TemporaryFolder folder_;
    fs::path file_ = folder_.path() / "Tonlark" / "defaults.json";
};

TEST_F(FileUserDefaultsTest, MissingFileIsEmptyAndTheFirstWriteCreatesFolderAndFile) {
    FileUserDefaults d(file_);
    EXPECT_FALSE(d.hasObject("anything"));
    EXPECT_FALSE(fs::exists(file_.parent_path()));
    d.setBool("flag", true);
    EXPECT_TRUE(d.lastWriteSucceeded());
    EXPECT_TRUE(fs::exists(file_));
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileUserDefaultsTest, TwoDatabasesOnOneFileSeeAndKeepEachOthersValues) {
    FileUserDefaults a(file_);
    FileUserDefaults b(file_);
    a.setInteger("fromA", 1);
    EXPECT_EQ(b.integer("fromA"), 1);  // b notices the replaced file by itself
    b.setInteger("fromB", 2);
    a.setInteger("fromA", 3);  // a takes in b's write before writing its own
    FileUserDefaults c(file_);
    EXPECT_EQ(c.integer("fromA"), 3);
    EXPECT_EQ(c.integer("fromB"), 2);
    b.remove("fromA");
    EXPECT_FALSE(a.hasObject("fromA"));
}

TEST_F(FileUserDefaultsTest, CorruptFileReadsEmptyAndIsKeptAsideBeforeTheFirstWrite) {
    for (const std::string& bad :
         {std::string("{\"format\":\"tonlark-user-defaults\",\"version\":1,\"values\":{\"a\":{\"bool\":tr"),
          std::string("[1,2]"), std::string(""), std::string("\x00\xff garbage", 10),
          std::string(R"({"format":"tonlark-user-defaults","version":1,"values":{"a":{"integer":"x"}}})"),
          std::string(R"({"format":"other","version":1,"values":{}})")}) {
        writeFile(file_, bad);
        FileUserDefaults d(file_);
        EXPECT_FALSE(d.hasObject("a"));
        d.remove("a");  // nothing changes, so nothing is written
        EXPECT_EQ(readFile(file_), bad);
        EXPECT_FALSE(fs::exists(d.unreadablePath()));

        d.setString("b", "new");
        EXPECT_TRUE(d.lastWriteSucceeded());
        EXPECT_EQ(readFile(d.unreadablePath()), bad);
        EXPECT_EQ(FileUserDefaults(file_).string("b"), "new");
        d.setString("c", "later");  // the backup is made once per unreadable file
        EXPECT_EQ(readFile(d.unreadablePath()), bad);
        fs::remove(d.unreadablePath());
    }
}

TEST_F(FileUserDefaultsTest, FailedWriteKeepsTheValueInMemoryAndLeavesTheFileAlone) {
    writeFile(folder_.path() / "blocker", "a file where the folder should be");
    FileUserDefaults d(folder_.path() / "blocker" / "defaults.json");
    d.setInteger("n", 5);
    EXPECT_FALSE(d.lastWriteSucceeded());
    EXPECT_EQ(d.integer("n"), 5);
    EXPECT_EQ(readFile(folder_.path() / "blocker"), "a file where the folder should be");
}

TEST_F(FileUserDefaultsTest, ReloadTakesInAFileReplacedBehindItsBack) {
    FileUserDefaults d(file_);
    d.setInteger("n", 1);
    const std::string saved = readFile(file_);
    d.setInteger("n", 2);
    writeFile(file_, saved);  // same size; a new modification time or inode is not guaranteed
    d.reload();
    EXPECT_EQ(d.integer("n"), 1);
}

// A writer killed at any moment leaves the file holding one complete version.
// Blocks until a temporary file of the database is created in the watched folder, after
// forgetting the files created so far.
void waitForTemporaryFile(int watch) {
    alignas(inotify_event) char buffer[4096];
    while (::read(watch, buffer, sizeof buffer) > 0) {
    }
    for (;;) {
        pollfd p{watch, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 10'000), 1);
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0 && std::string(e->name).starts_with(".defaults.json.tmp")) return;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
}

// Each version's size and bytes differ, and its first four bytes name the version.
std::vector<std::uint8_t> payload(std::uint32_t version) {
    std::vector<std::uint8_t> p(100'000 + (version % 97) * 911);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(version * 31 + i * 7);
    for (int i = 0; i < 4; ++i)
        p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(version >> (8 * i));
    return p;
}

bool isCompletePayload(const std::vector<std::uint8_t>& p) {
    if (p.size() < 4) return false;
    const std::uint32_t version =
        p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return p == payload(version);
}

TEST_F(FileUserDefaultsTest, WriterKilledMidWriteLeavesOneCompleteVersion) {
    FileUserDefaults(file_).setString("stable", "kept");
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, file_.parent_path().c_str(), IN_CREATE), 0);
    std::mt19937 rng(7);
    int roundsLeavingTemporaries = 0;
    for (int round = 0; round < 30; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            FileUserDefaults d(file_);
            for (std::uint32_t v = 1;; ++v) {
                d.setData("payload", payload(v + static_cast<std::uint32_t>(round) * 1000));
                const char done = 1;
                if (::write(fds[1], &done, 1) != 1) ::_exit(1);
            }
        }
        ::close(fds[1]);
        char done;
        ASSERT_EQ(::read(fds[0], &done, 1), 1);  // one whole write has finished
        if (round % 2 == 0) {
            // Kill the writer just after it starts its temporary file.
            waitForTemporaryFile(watch);
            ::usleep(std::uniform_int_distribution<unsigned>(0, 300)(rng));
        } else {
            // Time one whole write, then kill the writer at a random moment of a later one.
            const auto start = std::chrono::steady_clock::now();
            ASSERT_EQ(::read(fds[0], &done, 1), 1);
            const auto cycle = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - start);
            ::usleep(std::uniform_int_distribution<unsigned>(0, static_cast<unsigned>(cycle.count()))(rng));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        roundsLeavingTemporaries += temporaryFilesIn(file_.parent_path()) > 0;
        FileUserDefaults after(file_);
        EXPECT_EQ(after.string("stable"), "kept") << round;
        const auto p = after.data("payload");
        ASSERT_TRUE(p) << round;
        EXPECT_TRUE(isCompletePayload(*p)) << round;
        EXPECT_FALSE(fs::exists(after.unreadablePath())) << round;
    }
    ::close(watch);
    RecordProperty("roundsKilledMidWrite", roundsLeavingTemporaries);
    EXPECT_GT(roundsLeavingTemporaries, 0) << "no writer was killed while its temporary file existed";
    // The next writer clears what the killed ones left behind.
    FileUserDefaults(file_).setBool("done", true);
    EXPECT_EQ(temporaryFilesIn(file_.parent_path()), 0);
}

TEST(StandardFolders, FollowTheEnvironmentOnlyForAbsolutePaths) {
    const auto restore = [](const char* name, const char* old) {
        if (old)
            ::setenv(name, old, 1);
        else
            ::unsetenv(name);
    };
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "", savedData = oldData ? oldData : "",
                      savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(StandardFolders::config(), fs::path("/elsewhere/config"));
    EXPECT_EQ(StandardFolders::data(), fs::path("/home/someone/.local/share"));
    EXPECT_EQ(FileUserDefaults::standardPath(), fs::path("/elsewhere/config/Tonlark/defaults.json"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(StandardFolders::config(), fs::path("/home/someone/.config"));
    restore("XDG_CONFIG_HOME", oldConfig ? savedConfig.c_str() : nullptr);
    restore("XDG_DATA_HOME", oldData ? savedData.c_str() : nullptr);
    restore("HOME", oldHome ? savedHome.c_str() : nullptr);
}

}  // namespace
}  // namespace tonlark
