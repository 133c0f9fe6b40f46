/*
 * Keeps the values in an ordered map and counts stores and removals, the count doubling as
 * revision().
 */
#include "platform/defaults/MemoryUserDefaults.h"

namespace tonlark {

std::optional<UserDefaults::Value> MemoryUserDefaults::object(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void MemoryUserDefaults::setObject(const std::string& key, Value value) {
    values_.insert_or_assign(key, std::move(value));
    ++writes_;
}

void MemoryUserDefaults::remove(const std::string& key) {
    values_.erase(key);
    // Counted even when the key was absent: revision() may move without a change.
    ++writes_;
}

}  // namespace tonlark
