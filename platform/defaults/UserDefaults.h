#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/clock/Date.h"

namespace tonlark {

// The user-defaults database: a flat map from key to one typed value.
//
// A value is data (raw bytes), a Boolean, an integer, a double, a string or a date. Each key
// holds at most one value; storing under a key replaces whatever was there, whatever its type.
// The typed readers answer "no value" (an empty optional) both for a missing key and for a key
// whose value has another type, with one exception: the two number types read as each other
// (an integer reads as a double; a double with an integral value within range reads as an
// integer). Booleans are never numbers, and data is never a string.
//
// Implementations are used from one thread (the main thread); they never throw on reading or
// writing. A write that cannot be persisted is kept in memory and otherwise ignored.
class UserDefaults {
public:
    using Data = std::vector<std::uint8_t>;
    using Value = std::variant<Data, bool, std::int64_t, double, std::string, Date>;

    virtual ~UserDefaults() = default;

    // The value stored under the key, whatever its type.
    virtual std::optional<Value> object(const std::string& key) const = 0;
    // Stores the value under the key, replacing any value of any type.
    virtual void setObject(const std::string& key, Value value) = 0;
    // Removes the key's value; no effect when there is none.
    virtual void remove(const std::string& key) = 0;

    // Runs `work` as one step on this database: what it reads is current, and no other
    // writer's change comes between its reads and its writes. A database kept in a file shared
    // by several processes does this under its lock, after reading the file afresh; its write
    // may reach the disk later, and when another process wrote meanwhile, `work` then runs
    // again on what that process left. So `work` must own what it uses (capture by value) and
    // must only read and write this database. This default suits databases no other process
    // shares.
    virtual void transact(const std::function<void(UserDefaults&)>& work) { work(*this); }

    // A number that changes whenever any value may have changed, by this process or another;
    // caches of decoded values compare it to skip looking at the value again. Nothing when
    // the database cannot tell.
    virtual std::optional<std::uint64_t> revision() const { return std::nullopt; }

    // Why changes do not reach the disk now, in a few plain words ("permission denied"); empty
    // while they do, and for a database that is not kept on disk.
    virtual std::string saveProblem() const { return {}; }

    // True when the key holds a value of any type.
    bool hasObject(const std::string& key) const { return object(key).has_value(); }

    std::optional<Data> data(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;
    std::optional<std::int64_t> integer(const std::string& key) const;
    std::optional<double> real(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<Date> date(const std::string& key) const;

    void setData(const std::string& key, Data value) { setObject(key, Value(std::move(value))); }
    // Convenience for text that is stored as data (for example JSON).
    void setData(const std::string& key, const std::string& bytes) {
        setObject(key, Value(Data(bytes.begin(), bytes.end())));
    }
    void setBool(const std::string& key, bool value) { setObject(key, Value(value)); }
    void setInteger(const std::string& key, std::int64_t value) { setObject(key, Value(value)); }
    void setDouble(const std::string& key, double value) { setObject(key, Value(value)); }
    void setString(const std::string& key, std::string value) { setObject(key, Value(std::move(value))); }
    void setDate(const std::string& key, Date value) { setObject(key, Value(value)); }
};

}  // namespace tonlark
