#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/scheduler/Scheduler.h"

namespace tonlark {

// The user-defaults database of the program, kept in one JSON file.
//
// Reads always see this process's latest values. Writes rewrite the whole file atomically
// (see AtomicFile.h) under an advisory lock (`<file>.lock`, never followed when it is a
// symbolic link) shared by every process that writes the same file. A database made with a
// scheduler gathers changes: the first change after a quiet spell is written at once, later
// ones at most every `writeInterval` seconds while they keep coming, and flush() (which the
// destructor calls) writes whatever still waits. Without a scheduler every change is
// written at once.
//
// Other processes: readers notice a file that another process replaced (by its inode, size
// and modification time) and read it again, so they see each other's values once written.
// A write first takes in what other processes wrote: under the lock it reads the file again
// when it changed and replays this process's waiting changes, transactions included, on
// top, so concurrent read-modify-writes (UserDefaults::transact) lose nothing.
//
// Reading the file:
//  - a missing file is an empty database;
//  - a file that exists but cannot be opened or read now (no free descriptors, no
//    permission) keeps the values read before; the read is retried at the next access and
//    reported by lastReadError(), and nothing is written over that file meanwhile;
//  - the file is read entry by entry: an entry that does not decode is left out, the others
//    read; a file of a newer format version gives the entries this version understands;
//    a file that is not a database at all reads as empty. In each of these cases the file's
//    bytes are first kept as a backup before a write replaces it;
//  - what is not a regular file (a directory, FIFO or device, or a link to one) or holds more
//    than `maxFileBytes` is never read nor written through: it reads as empty, and the first
//    write moves it aside under a backup name (nothing is written when it cannot be moved).
// Backups are named `<file>.unreadable.<UTC time>` (with "-2", "-3"... when one of that
// second exists); one never replaces another, and the oldest go once more than
// `maxBackups` exist. A copy left by earlier versions (`<file>.unreadable`) is kept.
//
// When `<file>` is a symbolic link, writes replace its target (atomically, in the target's
// folder) and the link stays.
//
// The file is a typed JSON document:
//   {"format": "tonlark-user-defaults", "version": 1,
//    "values": {"<key>": {"<type>": <value>}, ...}}
// where <type> is "data" (base64 text), "bool", "integer", "double" (a number, or "nan",
// "inf", "-inf"), "string" (text; "stringBase64" for a string that is not UTF-8) or "date"
// (seconds since 1970).
class FileUserDefaults final : public UserDefaults {
public:
    static constexpr double writeInterval = 0.25;
    static constexpr int maxBackups = 5;
    static constexpr std::uint64_t maxFileBytes = 64ull << 20;

    // The database kept in `file`, writing every change at once; its folder is created by the
    // first write. `clock` names the backups.
    explicit FileUserDefaults(std::filesystem::path file, const Clock& clock = SystemClock::shared());
    // The database kept in `file`, gathering changes through `scheduler` (which reads the
    // continuous clock of `clock`). Both must outlive the database.
    FileUserDefaults(std::filesystem::path file, Scheduler& scheduler, const Clock& clock);
    // Writes what still waits.
    ~FileUserDefaults() override;

    FileUserDefaults(const FileUserDefaults&) = delete;
    FileUserDefaults& operator=(const FileUserDefaults&) = delete;

    // The program's database file: StandardFolders::config() / "Tonlark" / "defaults.json".
    static std::filesystem::path standardPath();

    std::optional<Value> object(const std::string& key) const override;
    void setObject(const std::string& key, Value value) override;
    void remove(const std::string& key) override;
    void transact(const std::function<void(UserDefaults&)>& work) override;
    std::optional<std::uint64_t> revision() const override;

    // Writes the waiting changes now (no effect when none wait). Call it when stopping.
    void flush();
    // Whether changes wait to be written.
    bool hasPendingWrites() const { return !pending_.empty(); }
    // Reads the file again now, whether or not it looks changed.
    void reload();
    // Whether the most recent write reached the disk. A failed write keeps its changes in
    // memory; they are written with the next write.
    bool lastWriteSucceeded() const { return !lastWriteError_; }
    // Why the most recent write failed; empty when it succeeded.
    std::error_code lastWriteError() const { return lastWriteError_; }
    std::string saveProblem() const override;

    // Told each failure of a write once per kind until a write succeeds again (one line
    // ending in a newline); unset, the line goes to standard error.
    std::function<void(const std::string&)> writeFailureLog;
    // Called whenever saveProblem() changes.
    std::function<void()> saveProblemChanged;
    // Why the file could not be opened or read at the latest attempt; empty when it could.
    std::error_code lastReadError() const { return readError_; }

    const std::filesystem::path& path() const { return file_; }
    // The backups of unreadable files in the file's folder, oldest first.
    std::vector<std::filesystem::path> backups() const;

private:
    struct Stamp {
        bool exists = false;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modifiedNs = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    // What is wrong with the file as last read, so that it is backed up before it is replaced.
    enum class Problem { none, badEntries, newerVersion, notADatabase, notAFile };
    using Change = std::function<void(UserDefaults&)>;

    Stamp currentStamp() const;
    void refreshIfChanged() const;
    // Reads the file into base_ (and rebuilds values_); false when it cannot be read now.
    bool load(const Stamp& stamp) const;
    void replayPending() const;
    void record(Change change);
    void scheduleWrite();
    // Writes the waiting changes under the lock; the failure, or an empty code.
    std::error_code write();
    void finishWrite(std::error_code error);
    std::filesystem::path freeBackupName() const;
    void pruneBackups();
    std::error_code keepBackup(const std::string& bytes);
    // Moves the file (not what it links to) to a free backup name.
    std::error_code setAside();

    std::filesystem::path file_;
    const Clock& clock_;
    Scheduler* scheduler_ = nullptr;
    std::shared_ptr<ScheduledWork> scheduledWrite_;
    double lastWriteAt_ = -1e300;

    // The file's values as last read or written, and this process's view: those with the
    // waiting changes replayed on top. Refreshed on reading; hence mutable.
    mutable std::map<std::string, Value> base_;
    mutable std::map<std::string, Value> values_;
    mutable Stamp stamp_;
    mutable bool loaded_ = false;
    mutable Problem problem_ = Problem::none;
    mutable std::string problemBytes_;
    mutable std::error_code readError_;
    mutable std::uint64_t revision_ = 0;
    // While changes run against values_ only (a transaction, a replay).
    mutable bool applying_ = false;
    mutable bool changed_ = false;

    // Every change not yet written, in order.
    std::vector<Change> pending_;
    bool staleTemporariesRemoved_ = false;
    std::error_code lastWriteError_;
    // The kinds of failure told since the last write that succeeded.
    std::set<std::error_code> reportedWriteErrors_;
};

}  // namespace tonlark
