#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>

#include <cmath>

#include "platform/defaults/FileUserDefaults.h"
#include "platform/defaults/StandardFolders.h"
#include "platform/scheduler/ManualScheduler.h"
#include "support/Files.h"
#include "support/ReadOnlyFolder.h"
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

// Nine good entries of every type, as a file holds them.
const char* const goodEntries =
    R"("d":{"data":"AAEC"},"b":{"bool":true},"i":{"integer":-3},"x":{"double":0.5},"n":{"double":"nan"},)"
    R"("s":{"string":"text"},"s64":{"stringBase64":"/w=="},"t":{"date":1700000000.25},"big":{"integer":9007199254740993})";

std::string database(const std::string& extraEntry, int version = 1) {
    return R"({"format":"tonlark-user-defaults","version":)" + std::to_string(version) + R"(,"values":{)" +
           goodEntries + (extraEntry.empty() ? "" : "," + extraEntry) + "}}";
}

void expectTheNineGoodEntries(const UserDefaults& d) {
    EXPECT_EQ(d.data("d"), (UserDefaults::Data{0, 1, 2}));
    EXPECT_EQ(d.boolean("b"), true);
    EXPECT_EQ(d.integer("i"), -3);
    EXPECT_EQ(d.real("x"), 0.5);
    EXPECT_TRUE(std::isnan(*d.real("n")));
    EXPECT_EQ(d.string("s"), "text");
    EXPECT_EQ(d.string("s64"), "\xff");
    EXPECT_EQ(d.date("t"), Date::fromSecondsSince1970(1700000000.25));
    EXPECT_EQ(d.integer("big"), 9007199254740993);
}

std::vector<std::string> contents(const std::vector<fs::path>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(readFile(f));
    return out;
}

TEST_F(FileUserDefaultsTest, AFileThatIsNoDatabaseReadsEmptyAndIsKeptBeforeTheFirstWrite) {
    for (const std::string& bad :
         {std::string("{\"format\":\"tonlark-user-defaults\",\"version\":1,\"values\":{\"a\":{\"bool\":tr"),
          std::string("[1,2]"), std::string(""), std::string("\x00\xff garbage", 10),
          std::string(R"({"format":"other","version":1,"values":{}})"),
          std::string(R"({"format":"tonlark-user-defaults","version":0,"values":{}})"),
          std::string(R"({"format":"tonlark-user-defaults","version":"1","values":{}})")}) {
        writeFile(file_, bad);
        FileUserDefaults d(file_);
        EXPECT_FALSE(d.hasObject("a"));
        d.remove("a");  // nothing changes, so nothing is written
        EXPECT_EQ(readFile(file_), bad);
        EXPECT_TRUE(d.backups().empty());

        d.setString("b", "new");
        EXPECT_TRUE(d.lastWriteSucceeded());
        EXPECT_EQ(contents(d.backups()), std::vector<std::string>{bad});
        EXPECT_EQ(FileUserDefaults(file_).string("b"), "new");
        d.setString("c", "later");  // the backup is made once per unreadable file
        EXPECT_EQ(d.backups().size(), 1u);
        for (const auto& b : d.backups()) fs::remove(b);
    }
}

// A FIFO, a folder or a device as the file reads as empty at once; the first write moves it
// aside (never writing into or through it) and makes a new file.
TEST_F(FileUserDefaultsTest, WhatIsNotARegularFileReadsEmptyAndIsMovedAsideByTheFirstWrite) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        fs::file_type kept;
    } cases[] = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, fs::file_type::fifo},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, fs::file_type::directory},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, fs::file_type::symlink},
        {"oversized", [](const fs::path& p) {
             { std::ofstream create(p); }
             fs::resize_file(p, FileUserDefaults::maxFileBytes + 1);
         }, fs::file_type::regular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(file_.parent_path());
        c.make(file_);
        FileUserDefaults d(file_);
        EXPECT_FALSE(d.hasObject("a"));
        EXPECT_FALSE(d.lastReadError());

        d.setString("a", "new");
        EXPECT_TRUE(d.lastWriteSucceeded());
        EXPECT_EQ(fs::symlink_status(file_).type(), fs::file_type::regular);
        EXPECT_EQ(FileUserDefaults(file_).string("a"), "new");
        ASSERT_EQ(d.backups().size(), 1u);
        EXPECT_EQ(fs::symlink_status(d.backups()[0]).type(), c.kept);
        fs::remove_all(file_.parent_path());
    }
}

// One entry that does not decode costs only that entry; the file is kept before it is
// replaced, so the entry is not lost either.
TEST_F(FileUserDefaultsTest, AnEntryThatDoesNotDecodeLeavesTheOthersReadable) {
    const struct {
        const char* what;
        std::string entry;
    } cases[] = {
        {"integer written as a fraction", R"("bad":{"integer":1.5})"},
        {"unknown type", R"("bad":{"colour":"red"})"},
        {"integer beyond 64 bits", R"("bad":{"integer":18446744073709551616})"},
        {"integer above the signed range", R"("bad":{"integer":9223372036854775808})"},
        {"two type tags", R"("bad":{"bool":true,"integer":1})"},
        {"data that is not base64", R"("bad":{"data":"***"})"},
        {"text that is not UTF-8", "\"bad\":{\"data\":\"\xe9\"}"},
        {"a value nested deep", R"("bad":{"data":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = database(c.entry);
        writeFile(file_, text);
        {
            FileUserDefaults d(file_);
            expectTheNineGoodEntries(d);
            EXPECT_FALSE(d.hasObject("bad")) << c.what;
            d.setBool("added", true);
            EXPECT_EQ(contents(d.backups()), std::vector<std::string>{text}) << c.what;
        }
        FileUserDefaults after(file_);
        expectTheNineGoodEntries(after);
        EXPECT_EQ(after.boolean("added"), true) << c.what;
        for (const auto& b : after.backups()) fs::remove(b);
    }
}

TEST_F(FileUserDefaultsTest, ANewerFormatReadsWhatItUnderstandsAndIsKeptBeforeItIsReplaced) {
    const std::string newer = database(R"("future":{"colour":"red"})", 2);
    writeFile(file_, newer);
    FileUserDefaults d(file_);
    expectTheNineGoodEntries(d);
    d.setInteger("i", 4);
    EXPECT_EQ(contents(d.backups()), std::vector<std::string>{newer});
    EXPECT_EQ(FileUserDefaults(file_).integer("i"), 4);
}

// Each corruption gets a backup of its own, named by its time; none replaces another, and
// only the newest few are kept.
TEST_F(FileUserDefaultsTest, EveryCorruptionIsKeptWithoutReplacingAnEarlierBackup) {
    ManualClock clock(Date::fromSecondsSince1970(1766000000));  // 2025-12-17 19:33:20 UTC
    writeFile(file_.string() + ".unreadable", "left by an earlier version");
    std::vector<std::string> corruptions;
    for (int i = 0; i < FileUserDefaults::maxBackups + 2; ++i) {
        corruptions.push_back("corruption " + std::to_string(i));
        writeFile(file_, corruptions.back());
        FileUserDefaults d(file_, clock);
        d.setInteger("n", i);
        if (i % 3 != 2) clock.advance(1);  // two corruptions within one second
    }
    const auto kept = FileUserDefaults(file_).backups();
    ASSERT_EQ(kept.size(), FileUserDefaults::maxBackups + 1u);
    EXPECT_EQ(readFile(kept[0]), "left by an earlier version");
    std::vector<std::string> newest(corruptions.end() - FileUserDefaults::maxBackups, corruptions.end());
    const auto keptBytes = contents(kept);
    EXPECT_EQ(std::vector<std::string>(keptBytes.begin() + 1, keptBytes.end()), newest);
    EXPECT_EQ(kept[1].filename(), "defaults.json.unreadable.20251217T193322Z");
    EXPECT_EQ(kept[2].filename(), "defaults.json.unreadable.20251217T193322Z-2");
    EXPECT_EQ(kept.back().filename(), "defaults.json.unreadable.20251217T193324Z-2");
}

// A file that exists but cannot be read right now is neither moved aside nor written over;
// it is read again at the next access.
TEST_F(FileUserDefaultsTest, AFileThatCannotBeOpenedNowIsRetriedAndNeverReplaced) {
    const std::string text = database("");
    writeFile(file_, text);
    FileUserDefaults d(file_);

    // No descriptor left to open it with.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> held;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
    const bool readBefore = d.hasObject("b");
    const std::error_code readError = d.lastReadError();
    d.setInteger("added", 1);
    const bool written = d.lastWriteSucceeded();
    const auto added = d.integer("added");
    for (int fd : held) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_FALSE(readBefore);
    EXPECT_EQ(readError, std::errc::too_many_files_open);
    EXPECT_FALSE(written);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(readFile(file_), text);
    EXPECT_TRUE(d.backups().empty());

    // The next access reads it, and the next write keeps both the file's values and ours.
    expectTheNineGoodEntries(d);
    EXPECT_FALSE(d.lastReadError());
    d.setInteger("later", 2);
    EXPECT_TRUE(d.lastWriteSucceeded());
    FileUserDefaults after(file_);
    expectTheNineGoodEntries(after);
    EXPECT_EQ(after.integer("added"), 1);
    EXPECT_EQ(after.integer("later"), 2);
    EXPECT_TRUE(after.backups().empty());
}

TEST_F(FileUserDefaultsTest, WritesGoThroughASymlinkedFileToItsTarget) {
    const fs::path target = folder_.path() / "dotfiles" / "tonlark.json";
    writeFile(target, database(""));
    fs::create_directories(file_.parent_path());
    fs::create_symlink("../dotfiles/tonlark.json", file_);
    FileUserDefaults d(file_);
    expectTheNineGoodEntries(d);
    d.setInteger("added", 7);
    EXPECT_TRUE(d.lastWriteSucceeded());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file_)));
    EXPECT_EQ(FileUserDefaults(target).integer("added"), 7);
    expectTheNineGoodEntries(FileUserDefaults(target));
    EXPECT_EQ(temporaryFilesIn(file_.parent_path()) + temporaryFilesIn(target.parent_path()), 0);
}

TEST_F(FileUserDefaultsTest, ALockFileThatIsASymlinkIsNotFollowed) {
    const fs::path elsewhere = folder_.path() / "elsewhere";
    fs::create_directories(file_.parent_path());
    fs::create_symlink(elsewhere, file_.string() + ".lock");
    FileUserDefaults d(file_);
    d.setInteger("n", 1);
    EXPECT_TRUE(d.lastWriteSucceeded());
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_EQ(FileUserDefaults(file_).integer("n"), 1);
}

// With a scheduler, changes are gathered: reads see them at once, the file gets them at most
// every quarter second, and at flush or destruction.
TEST_F(FileUserDefaultsTest, GatheredWritesReachTheFileAtMostEveryQuarterSecond) {
    ManualClock clock;
    ManualScheduler scheduler(clock);
    FileUserDefaults other(file_);
    {
        FileUserDefaults d(file_, scheduler, clock);
        d.setInteger("n", 1);  // the first change after a quiet spell goes out at once
        EXPECT_EQ(other.integer("n"), 1);
        for (int i = 2; i <= 20; ++i) {
            clock.advance(0.01);
            d.setInteger("n", i);
            EXPECT_EQ(d.integer("n"), i);
        }
        EXPECT_EQ(other.integer("n"), 1);
        EXPECT_TRUE(d.hasPendingWrites());
        scheduler.advance(0.05);
        EXPECT_EQ(other.integer("n"), 1);
        scheduler.advance(0.02);  // a quarter second after the first write
        EXPECT_EQ(other.integer("n"), 20);
        EXPECT_FALSE(d.hasPendingWrites());

        d.setInteger("n", 21);
        EXPECT_EQ(other.integer("n"), 20);
        d.flush();
        EXPECT_EQ(other.integer("n"), 21);
        d.setInteger("n", 22);
        d.setInteger("n", 22);
        EXPECT_EQ(scheduler.pending(), 1u);
    }
    EXPECT_EQ(other.integer("n"), 22);  // written when the database went away
    EXPECT_EQ(scheduler.pending(), 0u);
}

// Read-modify-write steps of two databases on one file lose nothing, even when both were
// made before either was written.
TEST_F(FileUserDefaultsTest, TransactionsOfTwoDatabasesBothCount) {
    ManualClock clock;
    ManualScheduler scheduler(clock);
    FileUserDefaults a(file_, scheduler, clock), b(file_, scheduler, clock);
    const auto increment = [](UserDefaults& d) { d.setInteger("count", d.integer("count").value_or(0) + 1); };
    a.transact(increment);  // written at once
    b.transact(increment);  // likewise, after reading a's write
    a.transact(increment);  // both wait for their next write
    b.transact(increment);
    EXPECT_EQ(a.integer("count"), 3);
    EXPECT_EQ(b.integer("count"), 3);
    a.flush();
    b.flush();  // replays its step on a's file
    EXPECT_EQ(FileUserDefaults(file_).integer("count"), 4);
    EXPECT_EQ(a.integer("count"), 4);
}

TEST_F(FileUserDefaultsTest, FailedWriteKeepsTheValueInMemoryAndLeavesTheFileAlone) {
    writeFile(folder_.path() / "blocker", "a file where the folder should be");
    FileUserDefaults d(folder_.path() / "blocker" / "defaults.json");
    d.setInteger("n", 5);
    EXPECT_FALSE(d.lastWriteSucceeded());
    EXPECT_EQ(d.integer("n"), 5);
    EXPECT_EQ(readFile(folder_.path() / "blocker"), "a file where the folder should be");
}

// In a read-only folder every write fails: told once per kind of failure, with the reason the
// program shows, and the changes wait in memory until a write succeeds.
TEST_F(FileUserDefaultsTest, WritesThatFailAreToldOnceAndWaitUntilTheyCanBeMade) {
    fs::create_directories(file_.parent_path());
    FileUserDefaults d(file_);
    std::vector<std::string> told;
    int problemChanges = 0;
    d.writeFailureLog = [&](const std::string& line) { told.push_back(line); };
    d.saveProblemChanged = [&] { ++problemChanges; };
    {
        const testing::ReadOnlyFolder readOnly(file_.parent_path());
        d.setInteger("a", 1);
        d.setInteger("b", 2);
        d.setInteger("a", 3);
    }
    EXPECT_FALSE(d.lastWriteSucceeded());
    EXPECT_EQ(d.lastWriteError(), std::errc::permission_denied);
    EXPECT_EQ(d.saveProblem(), "permission denied");
    EXPECT_EQ(problemChanges, 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("cannot save settings to " + file_.string() + ": Permission denied"), std::string::npos);
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_EQ(d.integer("a"), 3);

    d.setInteger("c", 4);  // the folder is writable again
    EXPECT_TRUE(d.lastWriteSucceeded());
    EXPECT_EQ(d.saveProblem(), "");
    EXPECT_EQ(problemChanges, 2);
    FileUserDefaults reread(file_);
    EXPECT_EQ(reread.integer("a"), 3);
    EXPECT_EQ(reread.integer("b"), 2);
    EXPECT_EQ(reread.integer("c"), 4);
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
        EXPECT_TRUE(after.backups().empty()) << round;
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
