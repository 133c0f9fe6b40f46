#include "core/StoredJson.h"

namespace tonlark {

std::string unreadableKey(const std::string& key) { return key + ".unreadable"; }

namespace {
std::string copyKey(const std::string& key, int copy) {
    return copy == 1 ? unreadableKey(key) : unreadableKey(key) + "." + std::to_string(copy);
}
}  // namespace

void keepUnreadableValue(UserDefaults& defaults, const std::string& key, const UserDefaults::Value& stored) {
    for (int copy = 1; copy <= maxUnreadableCopies; ++copy) {
        const auto kept = defaults.object(copyKey(key, copy));
        if (kept == stored) return;  // this very value is kept already
        if (!kept) {
            defaults.setObject(copyKey(key, copy), stored);
            return;
        }
    }
    // All taken: the oldest copy goes, the others move down one place, the new one comes last.
    for (int copy = 1; copy < maxUnreadableCopies; ++copy) {
        if (const auto next = defaults.object(copyKey(key, copy + 1))) defaults.setObject(copyKey(key, copy), *next);
    }
    defaults.setObject(copyKey(key, maxUnreadableCopies), stored);
}

}  // namespace tonlark
