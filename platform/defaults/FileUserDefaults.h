#pragma once

#include <cstdint>
#include <filesystem>
#include <map>

#include "platform/defaults/UserDefaults.h"

namespace tonlark {

// The user-defaults database of the program, kept in one JSON file.
//
// Every write rewrites the whole file atomically (see AtomicFile.h), under an advisory lock
// (`<file>.lock`) shared by every process that writes the same file, after first taking in
// any change another process made. Readers notice a file that another process replaced (by
// its inode, size and modification time) and read it again, so two processes see each
// other's values. A missing file is an empty database. A file that cannot be read or parsed
// is also an empty database; before the first write would replace it, its bytes are kept
// as `<file>.unreadable` (replacing an older such copy), so nothing is lost silently.
//
// The file is a typed JSON document:
//   {"format": "tonlark-user-defaults", "version": 1,
//    "values": {"<key>": {"<type>": <value>}, ...}}
// where <type> is "data" (base64 text), "bool", "integer", "double" (a number, or "nan",
// "inf", "-inf"), "string" (text; "stringBase64" for a string that is not UTF-8) or "date"
// (seconds since 1970).
class FileUserDefaults final : public UserDefaults {
public:
    // The database kept in `file`; its folder is created by the first write.
    explicit FileUserDefaults(std::filesystem::path file);

    // The program's database file: StandardFolders::config() / "Tonlark" / "defaults.json".
    static std::filesystem::path standardPath();

    std::optional<Value> object(const std::string& key) const override;
    void setObject(const std::string& key, Value value) override;
    void remove(const std::string& key) override;

    // Reads the file again now, whether or not it looks changed.
    void reload();
    // Whether the most recent write reached the disk. A failed write keeps the value in
    // memory for this process only.
    bool lastWriteSucceeded() const { return lastWriteSucceeded_; }

    const std::filesystem::path& path() const { return file_; }
    std::filesystem::path unreadablePath() const;

private:
    struct Stamp {
        bool exists = false;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modifiedNs = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    Stamp currentStamp() const;
    void refreshIfChanged() const;
    void load(const Stamp& stamp) const;
    template <class Change>
    void write(Change&& change);

    std::filesystem::path file_;
    // The cache of the file's content, refreshed on reading; hence mutable.
    mutable std::map<std::string, Value> values_;
    mutable Stamp stamp_;
    mutable bool loaded_ = false;
    // The file on disk could not be read or parsed; its bytes (when they could be read) wait
    // to be backed up before the file is replaced.
    mutable bool unreadable_ = false;
    mutable bool unreadableBytesKnown_ = false;
    mutable std::string unreadableBytes_;
    bool staleTemporariesRemoved_ = false;
    bool lastWriteSucceeded_ = true;
};

}  // namespace tonlark
