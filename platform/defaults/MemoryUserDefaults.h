#pragma once

#include <map>

#include "platform/defaults/UserDefaults.h"

namespace tonlark {

// A user-defaults database held in memory only, for tests and for runs without persistence.
class MemoryUserDefaults final : public UserDefaults {
public:
    std::optional<Value> object(const std::string& key) const override;
    void setObject(const std::string& key, Value value) override;
    void remove(const std::string& key) override;
    std::optional<std::uint64_t> revision() const override { return writes_; }

    // Every stored key and value, in key order.
    const std::map<std::string, Value>& values() const { return values_; }
    // How many writes (stores and removals) have reached the database.
    int writeCount() const { return writes_; }

private:
    std::map<std::string, Value> values_;
    int writes_ = 0;
};

}  // namespace tonlark
