/*
 * Keeps typed settings in a JSON file that several processes may write. base_ holds what the file
 * said, pending_ the changes not yet saved, and values_ is base_ with pending_ replayed on top.
 * Reading a value or making a change first compares the file's stamp and reloads when it differs.
 * A change runs with applying_ set, joins pending_ if it altered something, and is written at once
 * or at a scheduled time. A write takes the lock, merges in the file's latest content, backs up
 * content that did not read cleanly, and replaces the file in one step.
 */
#include "platform/defaults/FileUserDefaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/defaults/AtomicFile.h"
#include "platform/defaults/Base64.h"
#include "platform/defaults/BoundedJson.h"
#include "platform/defaults/RegularFile.h"
#include "platform/defaults/StandardFolders.h"

namespace tonlark {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* formatName = "tonlark-user-defaults";
constexpr int formatVersion = 1;
// The document nests three levels; anything much deeper is not a database entry.
constexpr std::size_t maxDocumentDepth = 16;
// Waiting changes beyond this many (while writes keep failing) are folded into one per key.
constexpr std::size_t maxPendingChanges = 256;

// Each value becomes an object with one member named after its type, so the integer 5 is
// {"integer": 5} and does not come back as a double. decodeValue must know every name used here.
json encodeValue(const UserDefaults::Value& value) {
    struct Visitor {
        json operator()(const UserDefaults::Data& d) const { return {{"data", base64Encode(d)}}; }
        json operator()(bool b) const { return {{"bool", b}}; }
        json operator()(std::int64_t i) const { return {{"integer", i}}; }
        json operator()(double d) const {
            // JSON has no number for NaN or the infinities, so they are stored as words.
            if (std::isnan(d)) return {{"double", "nan"}};
            if (std::isinf(d)) return {{"double", d > 0 ? "inf" : "-inf"}};
            return {{"double", d}};
        }
        json operator()(const std::string& s) const {
            json j = {{"string", s}};
            try {
                (void)j.dump();  // throws for text that is not UTF-8
                return j;
            } catch (const json::exception&) {
                // Base64 keeps such a string byte for byte, where replacing its bad bytes would
                // alter it.
                return {{"stringBase64", base64Encode(UserDefaults::Data(s.begin(), s.end()))}};
            }
        }
        json operator()(Date d) const { return {{"date", d.secondsSince1970}}; }
    };
    return std::visit(Visitor{}, value);
}

std::optional<UserDefaults::Value> decodeValue(const json& j) {
    if (!j.is_object() || j.size() != 1) {
        return std::nullopt;
    }
    const std::string& type = j.begin().key();
    const json& v = j.begin().value();
    if (type == "data" && v.is_string()) {
        if (auto bytes = base64Decode(v.get_ref<const std::string&>())) return UserDefaults::Value(*bytes);
    } else if (type == "bool" && v.is_boolean()) {
        return UserDefaults::Value(v.get<bool>());
    } else if (type == "integer" && v.is_number_integer()) {
        // is_number_integer is also true for unsigned numbers, and one above INT64_MAX would not
        // fit the signed type, so the entry counts as bad.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return UserDefaults::Value(v.get<std::int64_t>());
    } else if (type == "double") {
        if (v.is_number()) return UserDefaults::Value(v.get<double>());
        if (v == "nan") return UserDefaults::Value(std::nan(""));
        if (v == "inf") return UserDefaults::Value(HUGE_VAL);
        if (v == "-inf") return UserDefaults::Value(-HUGE_VAL);
    } else if (type == "string" && v.is_string()) {
        return UserDefaults::Value(v.get<std::string>());
    } else if (type == "stringBase64" && v.is_string()) {
        if (auto bytes = base64Decode(v.get_ref<const std::string&>())) {
            return UserDefaults::Value(std::string(bytes->begin(), bytes->end()));
        }
    } else if (type == "date" && v.is_number()) {
        return UserDefaults::Value(Date::fromSecondsSince1970(v.get<double>()));
    }
    return std::nullopt;
}

// Both flags leave the readable entries usable; they make the next write keep a copy of the
// original text first.
struct Document {
    std::map<std::string, UserDefaults::Value> values;
    bool badEntries = false;
    bool newerVersion = false;
};

// The entries of a database file; nothing when the text is not a database at all.
std::optional<Document> parseDocument(const std::string& text) {
    auto doc = parseBoundedJson(text, maxDocumentDepth, DeepJson::becomeNull);
    bool repaired = false;
    if (!doc) {
        // Bytes that are not UTF-8 make the whole text invalid JSON; with them replaced, the
        // entries they are not in still read.
        const std::string utf8 = replacingInvalidUtf8(text);
        if (utf8 != text) {
            doc = parseBoundedJson(utf8, maxDocumentDepth, DeepJson::becomeNull);
            repaired = true;
        }
    }
    if (!doc || !doc->is_object()) {
        return std::nullopt;
    }
    const auto format = doc->find("format"), version = doc->find("version"), entries = doc->find("values");
    if (format == doc->end() || *format != formatName || version == doc->end() ||
        !version->is_number_integer() || entries == doc->end() || !entries->is_object()) {
        return std::nullopt;
    }
    Document result;
    // A repaired text lost some original bytes, so it is treated like one with bad entries even if
    // every entry decodes.
    result.badEntries = repaired;
    // The parser stores non-negative numbers as unsigned, so each kind is compared in its own
    // type. Version 2 is read as far as its entries decode and marked newer, while 0 or -1 is
    // refused as no database.
    if (version->is_number_unsigned() ? version->get<std::uint64_t>() > formatVersion
                                      : version->get<std::int64_t>() > formatVersion) {
        result.newerVersion = true;
    } else if (*version != formatVersion) {
        return std::nullopt;
    }
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        if (auto v = decodeValue(it.value())) {
            result.values.emplace(it.key(), std::move(*v));
        } else {
            result.badEntries = true;
        }
    }
    return result;
}

std::string printDocument(const std::map<std::string, UserDefaults::Value>& values) {
    json entries = json::object();
    for (const auto& [key, value] : values) {
        entries[key] = encodeValue(value);
    }
    const json doc = {{"format", formatName}, {"version", formatVersion}, {"values", std::move(entries)}};
    // Keys that are not UTF-8 cannot be written as JSON text; replacing their bad bytes keeps
    // the rest of the database writable.
    return doc.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
}

// The whole file; an empty error with no bytes when it does not exist.
std::optional<std::string> readWholeFile(const fs::path& file, std::error_code& error) {
    auto text = readRegularFile(file, FileUserDefaults::maxFileBytes, error);
    // A missing file is the normal first run: it reads as an empty database, not as a failure.
    if (error == std::errc::no_such_file_or_directory) error.clear();
    return text;
}

// Where writes go: `file` itself, or the file its chain of symbolic links ends at.
fs::path writeTarget(const fs::path& file) {
    fs::path p = file;
    // The limit ends a loop of links, in which case the path reached last is returned.
    for (int links = 0; links < 40; ++links) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) return p;
        // A relative link is resolved from the folder that holds the link, not from the working
        // directory.
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

// Holds the advisory lock of one database file while it lives. A lock file that is a
// symbolic link is never followed (nor created through): the write then goes on unlocked.
class WriteLock final {
public:
    explicit WriteLock(const fs::path& lockFile)
        : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (fd_ >= 0) {
            // flock blocks until other holders let go; a signal can interrupt the wait, so it is
            // started again.
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~WriteLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    int fd_;
};

// Gives 16 characters such as 20240102T030405Z, whose text order is also time order. The sorting
// in backups() relies on that fixed width.
std::string utcStamp(Date now) {
    const auto seconds = static_cast<std::time_t>(std::floor(now.secondsSince1970));
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

}  // namespace

FileUserDefaults::FileUserDefaults(fs::path file, const Clock& clock) : file_(std::move(file)), clock_(clock) {}

FileUserDefaults::FileUserDefaults(fs::path file, Scheduler& scheduler, const Clock& clock)
    : file_(std::move(file)), clock_(clock), scheduler_(&scheduler) {}

FileUserDefaults::~FileUserDefaults() {
    // The scheduled callback captures this, so it is cancelled before the object goes; flush()
    // then saves what it would have written.
    if (scheduledWrite_) scheduledWrite_->cancel();
    flush();
}

fs::path FileUserDefaults::standardPath() { return StandardFolders::config() / "Tonlark" / "defaults.json"; }

std::vector<fs::path> FileUserDefaults::backups() const {
    const fs::path folder = file_.has_parent_path() ? file_.parent_path() : ".";
    const std::string prefix = file_.filename().string() + ".unreadable";
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == prefix || name.starts_with(prefix + ".")) found.push_back(it->path());
    }
    // The copy of earlier versions first; the timed names sort by their time.
    std::sort(found.begin(), found.end(), [&](const fs::path& a, const fs::path& b) {
        const bool aLegacy = a.filename() == prefix, bLegacy = b.filename() == prefix;
        if (aLegacy != bLegacy) return aLegacy;
        const std::string an = a.filename().string(), bn = b.filename().string();
        // "-2" sorts after the bare name of the same second.
        const auto stem = [&](const std::string& n) { return n.substr(0, prefix.size() + 17); };
        // The 17 characters after the prefix are the dot and the 16-character time, so names from
        // different seconds sort by time.
        if (stem(an) != stem(bn)) return an < bn;
        // Within one second the shorter name goes first, which puts "-9" before "-10"; plain text
        // order would reverse them.
        if (an.size() != bn.size()) return an.size() < bn.size();
        return an < bn;
    });
    return found;
}

fs::path FileUserDefaults::freeBackupName() const {
    const std::string base = file_.string() + ".unreadable." + utcStamp(clock_.now());
    fs::path backup = base;
    // symlink_status does not follow links, so a dangling link also counts as a taken name.
    for (int n = 2; fs::exists(fs::symlink_status(backup)); ++n) backup = base + "-" + std::to_string(n);
    return backup;
}

void FileUserDefaults::pruneBackups() {
    auto kept = backups();
    // The copy without a time in its name is neither counted nor removed.
    std::erase_if(kept, [&](const fs::path& p) { return p.filename() == file_.filename().string() + ".unreadable"; });
    // Adding on the left avoids an unsigned subtraction that would wrap when there are few
    // backups. With maxBackups + 2 entries, indexes 0 and 1 go, the two oldest.
    for (std::size_t i = 0; i + maxBackups < kept.size(); ++i) {
        std::error_code ignored;
        fs::remove(kept[i], ignored);
    }
}

std::error_code FileUserDefaults::keepBackup(const std::string& bytes) {
    // Older copies are pruned only after the new one is on disk, so a failed backup costs none of
    // them.
    if (const auto error = writeFileAtomically(freeBackupName(), bytes)) return error;
    pruneBackups();
    return {};
}

std::error_code FileUserDefaults::setAside() {
    std::error_code error;
    // rename acts on the name itself, so a symbolic link is moved and its target stays where it
    // is.
    fs::rename(file_, freeBackupName(), error);
    if (error) return error;
    pruneBackups();
    return {};
}

FileUserDefaults::Stamp FileUserDefaults::currentStamp() const {
    struct stat st {};
    // stat follows links, so an edit to the file behind a link is noticed. Device and inode reveal
    // a file replaced by rename; size and time reveal an edit in place.
    if (::stat(file_.c_str(), &st) != 0) {
        return {};
    }
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// The caller takes the stamp before the read. If the file changes in between, the stored stamp is
// already old and the next access loads again.
bool FileUserDefaults::load(const Stamp& stamp) const {
    std::error_code error;
    auto text = stamp.exists ? readWholeFile(file_, error) : std::nullopt;
    const bool notAFile = error.category() == fileRefusalCategory();
    if (error && !notAFile) {
        // Not now: keep what was read before, and try again at the next access.
        readError_ = error;
        loaded_ = false;
        return false;
    }
    readError_.clear();
    base_.clear();
    problem_ = notAFile ? Problem::notAFile : Problem::none;
    problemBytes_.clear();
    if (text) {
        if (auto doc = parseDocument(*text)) {
            base_ = std::move(doc->values);
            if (doc->newerVersion) {
                problem_ = Problem::newerVersion;
            } else if (doc->badEntries) {
                problem_ = Problem::badEntries;
            }
        } else {
            problem_ = Problem::notADatabase;
        }
        // The original text is held until write() has stored it as a backup.
        if (problem_ != Problem::none) problemBytes_ = std::move(*text);
    }
    stamp_ = stamp;
    loaded_ = true;
    replayPending();
    return true;
}

// Changes are replayed as operations, not as a snapshot. If the file said a=1, a pending change
// sets b=2 and another process writes a=3, the result is a=3, b=2. A change can therefore run
// several times, and work given to transact() must tolerate that and own or outlive what it uses.
void FileUserDefaults::replayPending() const {
    values_ = base_;
    applying_ = true;
    for (const Change& change : pending_) change(const_cast<FileUserDefaults&>(*this));
    applying_ = false;
    ++revision_;
}

void FileUserDefaults::refreshIfChanged() const {
    // A reload in the middle of a change would rebuild values_ under it and replay the pending
    // changes from within.
    if (applying_) return;
    const Stamp now = currentStamp();
    if (!loaded_ || now != stamp_) {
        load(now);
    }
}

void FileUserDefaults::reload() { load(currentStamp()); }

std::optional<std::uint64_t> FileUserDefaults::revision() const {
    refreshIfChanged();
    return revision_;
}

std::optional<UserDefaults::Value> FileUserDefaults::object(const std::string& key) const {
    refreshIfChanged();
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void FileUserDefaults::setObject(const std::string& key, Value value) {
    // While a change is being applied, the call edits values_ directly. Otherwise it wraps itself
    // in a change, which comes back here with applying_ set.
    if (applying_) {
        const auto it = values_.find(key);
        // Setting an equal value leaves changed_ alone, so it causes no write.
        if (it != values_.end() && it->second == value) return;
        values_.insert_or_assign(key, std::move(value));
        changed_ = true;
        return;
    }
    record([key, value = std::move(value)](UserDefaults& d) { d.setObject(key, value); });
}

void FileUserDefaults::remove(const std::string& key) {
    if (applying_) {
        // The erase stands first so that it still runs when changed_ is already true.
        changed_ = values_.erase(key) > 0 || changed_;
        return;
    }
    record([key](UserDefaults& d) { d.remove(key); });
}

void FileUserDefaults::transact(const std::function<void(UserDefaults&)>& work) {
    if (applying_) {
        // A nested transaction becomes part of the outer change and is recorded and replayed with
        // it.
        work(*this);
        return;
    }
    record(work);
}

void FileUserDefaults::record(Change change) {
    // This must come before applying_ is set, since refreshIfChanged() does nothing while a change
    // is applied.
    refreshIfChanged();
    applying_ = true;
    changed_ = false;
    change(*this);
    applying_ = false;
    if (!changed_) return;  // nothing changed: nothing to write
    ++revision_;
    pending_.push_back(std::move(change));
    if (pending_.size() > maxPendingChanges) {
        // Writes keep failing: keep one change per key that differs from the file.
        std::vector<Change> folded;
        for (const auto& entry : values_) {
            const auto it = base_.find(entry.first);
            if (it == base_.end() || it->second != entry.second) {
                folded.push_back([key = entry.first, value = entry.second](UserDefaults& d) { d.setObject(key, value); });
            }
        }
        for (const auto& entry : base_) {
            if (!values_.contains(entry.first)) {
                folded.push_back([key = entry.first](UserDefaults& d) { d.remove(key); });
            }
        }
        // From here on the results are replayed, not the work that computed them: 257 changes to
        // one key shrink to a single set of its last value.
        pending_ = std::move(folded);
    }
    scheduleWrite();
}

void FileUserDefaults::scheduleWrite() {
    if (scheduler_ == nullptr) {
        flush();
        return;
    }
    if (scheduledWrite_ && !scheduledWrite_->isCancelled()) return;  // one is on its way
    // The continuous clock counts through sleep, so a write that fell due meanwhile is not put off
    // further.
    const double now = clock_.continuous();
    const double due = lastWriteAt_ + writeInterval;
    // With an interval of 2 and the last write at 100, a change at 101 waits until 102 and shares
    // that write with later ones, while a change at 103 is written at once.
    if (now >= due) {
        flush();
        return;
    }
    scheduledWrite_ = scheduler_->runAt(due, [this] {
        // Dropping the handle first keeps flush() from cancelling the task that is running it.
        scheduledWrite_.reset();
        flush();
    });
}

void FileUserDefaults::flush() {
    if (pending_.empty()) return;
    // This write covers everything pending, so the planned one has nothing left to do.
    if (scheduledWrite_) {
        scheduledWrite_->cancel();
        scheduledWrite_.reset();
    }
    // Failed attempts count too, which spaces out retries. No retry is scheduled here; the pending
    // changes go with the next change or flush.
    if (scheduler_ != nullptr) lastWriteAt_ = clock_.continuous();
    finishWrite(write());
}

std::error_code FileUserDefaults::write() {
    std::error_code ec;
    // The error is not checked here, because a folder that is still missing makes the write below
    // fail.
    fs::create_directories(file_.parent_path(), ec);
    auto lockFile = file_;
    lockFile += ".lock";
    // The lock sits in a file of its own because each save renames a new file over the database,
    // and a lock on the old one would no longer exclude anybody.
    const WriteLock lock(lockFile);
    // Take in what other processes wrote, with this process's changes replayed on top.
    const Stamp now = currentStamp();
    if ((!loaded_ || now != stamp_) && !load(now)) {
        return readError_;  // never write over a file that could not be read
    }
    if (problem_ == Problem::notAFile) {
        // Never write into (or through a link to) what is not a regular file: move it aside.
        if (const auto error = setAside()) return error;
    } else if (problem_ != Problem::none) {
        if (const auto error = keepBackup(problemBytes_)) return error;  // never replace what could not be kept
    }
    // Cleared before the write, so that a retry after a failure does not back up the same bytes
    // again.
    problem_ = Problem::none;
    problemBytes_.clear();
    // Renaming over a link would replace the link, so the file it leads to is the one rewritten.
    const fs::path target = writeTarget(file_);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    if (!staleTemporariesRemoved_) {
        // Done once per object and while holding the lock, since another process's temporary file
        // could still be in use.
        removeStaleTemporaryFiles(target);
        staleTemporariesRemoved_ = true;
    }
    if (const auto error = writeFileAtomically(target, printDocument(values_))) return error;
    // Reached only on success. After a failure pending_ stays as it was, ready to be replayed and
    // written later.
    base_ = values_;
    pending_.clear();
    // Recording the stamp of its own write spares a reload at the next access.
    stamp_ = currentStamp();
    return {};
}

void FileUserDefaults::finishWrite(std::error_code error) {
    const std::string before = saveProblem();
    lastWriteError_ = error;
    if (!error) {
        // After a success, an error seen before is logged again if it returns; until then each
        // distinct error is logged once.
        reportedWriteErrors_.clear();
    } else if (reportedWriteErrors_.insert(error).second) {
        const std::string line = "tonlark: cannot save settings to " + file_.string() + ": " + error.message() + "\n";
        if (writeFailureLog) {
            writeFailureLog(line);
        } else {
            std::fputs(line.c_str(), stderr);
        }
    }
    // The callback comes last, when the new state is already readable, and repeated failures with
    // the same message do not trigger it.
    if (saveProblem() != before && saveProblemChanged) saveProblemChanged();
}

std::string FileUserDefaults::saveProblem() const {
    if (!lastWriteError_) return {};
    std::string reason = lastWriteError_.message();
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

}  // namespace tonlark
