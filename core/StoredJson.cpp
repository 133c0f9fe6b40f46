#include "core/StoredJson.h"

namespace tonlark {

std::string unreadableKey(const std::string& key) { return key + ".unreadable"; }

void keepUnreadableValue(UserDefaults& defaults, const std::string& key, const UserDefaults::Value& stored) {
    for (int copy = 1; copy <= maxUnreadableCopies; ++copy) {
        const std::string backup = copy == 1 ? unreadableKey(key) : unreadableKey(key) + "." + std::to_string(copy);
        const auto kept = defaults.object(backup);
        if (kept == stored) return;  // this very value is kept already
        if (!kept) {
            defaults.setObject(backup, stored);
            return;
        }
    }
}

}  // namespace tonlark
