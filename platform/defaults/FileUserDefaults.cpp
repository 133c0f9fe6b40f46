#include "platform/defaults/FileUserDefaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/defaults/AtomicFile.h"
#include "platform/defaults/Base64.h"
#include "platform/defaults/StandardFolders.h"

namespace tonlark {

namespace {

using nlohmann::json;

constexpr const char* formatName = "tonlark-user-defaults";

json encodeValue(const UserDefaults::Value& value) {
    struct Visitor {
        json operator()(const UserDefaults::Data& d) const { return {{"data", base64Encode(d)}}; }
        json operator()(bool b) const { return {{"bool", b}}; }
        json operator()(std::int64_t i) const { return {{"integer", i}}; }
        json operator()(double d) const {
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
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return UserDefaults::Value(v.get<std::int64_t>());
    } else if (type == "double") {
        if (v.is_number() && !v.is_boolean()) return UserDefaults::Value(v.get<double>());
        if (v == "nan") return UserDefaults::Value(std::nan(""));
        if (v == "inf") return UserDefaults::Value(HUGE_VAL);
        if (v == "-inf") return UserDefaults::Value(-HUGE_VAL);
    } else if (type == "string" && v.is_string()) {
        return UserDefaults::Value(v.get<std::string>());
    } else if (type == "stringBase64" && v.is_string()) {
        if (auto bytes = base64Decode(v.get_ref<const std::string&>())) {
            return UserDefaults::Value(std::string(bytes->begin(), bytes->end()));
        }
    } else if (type == "date" && v.is_number() && !v.is_boolean()) {
        return UserDefaults::Value(Date::fromSecondsSince1970(v.get<double>()));
    }
    return std::nullopt;
}

// The whole document, or nothing when any part of it is malformed.
std::optional<std::map<std::string, UserDefaults::Value>> parseDocument(const std::string& text) {
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        return std::nullopt;
    }
    const auto format = doc.find("format"), version = doc.find("version"), entries = doc.find("values");
    if (format == doc.end() || *format != formatName || version == doc.end() || *version != 1 ||
        entries == doc.end() || !entries->is_object()) {
        return std::nullopt;
    }
    std::map<std::string, UserDefaults::Value> values;
    for (const auto& [key, entry] : entries->items()) {
        auto v = decodeValue(entry);
        if (!v) {
            return std::nullopt;
        }
        values.emplace(key, std::move(*v));
    }
    return values;
}

std::string printDocument(const std::map<std::string, UserDefaults::Value>& values) {
    json entries = json::object();
    for (const auto& [key, value] : values) {
        entries[key] = encodeValue(value);
    }
    const json doc = {{"format", formatName}, {"version", 1}, {"values", std::move(entries)}};
    // Keys that are not UTF-8 cannot be written as JSON text; replacing their bad bytes keeps
    // the rest of the database writable.
    return doc.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return std::move(out).str();
}

// Holds the advisory lock of one database file while it lives.
class WriteLock final {
public:
    explicit WriteLock(const std::filesystem::path& lockFile)
        : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0) {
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

}  // namespace

FileUserDefaults::FileUserDefaults(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path FileUserDefaults::standardPath() {
    return StandardFolders::config() / "Tonlark" / "defaults.json";
}

std::filesystem::path FileUserDefaults::unreadablePath() const {
    auto p = file_;
    p += ".unreadable";
    return p;
}

FileUserDefaults::Stamp FileUserDefaults::currentStamp() const {
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0) {
        return {};
    }
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

void FileUserDefaults::load(const Stamp& stamp) const {
    values_.clear();
    unreadable_ = false;
    unreadableBytesKnown_ = false;
    unreadableBytes_.clear();
    stamp_ = stamp;
    loaded_ = true;
    if (!stamp.exists) {
        return;
    }
    auto text = readWholeFile(file_);
    if (text) {
        if (auto values = parseDocument(*text)) {
            values_ = std::move(*values);
            return;
        }
    }
    unreadable_ = true;
    unreadableBytesKnown_ = text.has_value();
    if (text) unreadableBytes_ = std::move(*text);
}

void FileUserDefaults::refreshIfChanged() const {
    const Stamp now = currentStamp();
    if (!loaded_ || now != stamp_) {
        load(now);
    }
}

void FileUserDefaults::reload() { load(currentStamp()); }

std::optional<UserDefaults::Value> FileUserDefaults::object(const std::string& key) const {
    refreshIfChanged();
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

template <class Change>
void FileUserDefaults::write(Change&& change) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    auto lockFile = file_;
    lockFile += ".lock";
    const WriteLock lock(lockFile);
    if (!staleTemporariesRemoved_) {
        removeStaleTemporaryFiles(file_);
        staleTemporariesRemoved_ = true;
    }
    refreshIfChanged();
    if (!change(values_)) {
        return;  // nothing changed: the file stays as it is
    }
    if (unreadable_) {
        bool kept = false;
        if (unreadableBytesKnown_) {
            kept = !writeFileAtomically(unreadablePath(), unreadableBytes_);
        } else {
            std::error_code renameError;
            std::filesystem::rename(file_, unreadablePath(), renameError);
            kept = !renameError;
        }
        if (!kept) {
            lastWriteSucceeded_ = false;  // never replace what could not be kept
            return;
        }
        unreadable_ = false;
        unreadableBytes_.clear();
    }
    lastWriteSucceeded_ = !writeFileAtomically(file_, printDocument(values_));
    if (lastWriteSucceeded_) {
        stamp_ = currentStamp();
    }
}

void FileUserDefaults::setObject(const std::string& key, Value value) {
    write([&](std::map<std::string, Value>& values) {
        const auto it = values.find(key);
        if (it != values.end() && it->second == value) {
            return false;
        }
        values.insert_or_assign(key, std::move(value));
        return true;
    });
}

void FileUserDefaults::remove(const std::string& key) {
    write([&](std::map<std::string, Value>& values) { return values.erase(key) > 0; });
}

}  // namespace tonlark
