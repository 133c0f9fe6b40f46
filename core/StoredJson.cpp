#include "core/StoredJson.h"

namespace tonlark {

std::string unreadableKey(const std::string& key) { return key + ".unreadable"; }

void keepUnreadableValue(UserDefaults& defaults, const std::string& key,
                         const std::function<bool(const UserDefaults::Data&)>& decodes) {
    const std::string backup = unreadableKey(key);
    if (defaults.hasObject(backup)) {
        return;
    }
    const auto stored = defaults.object(key);
    if (!stored) {
        return;
    }
    const auto* data = std::get_if<UserDefaults::Data>(&*stored);
    if (data != nullptr && decodes(*data)) {
        return;
    }
    defaults.setObject(backup, *stored);
}

}  // namespace tonlark
