/*
 * Finds the per-user base folders from the environment, falling back to places under the home
 * folder; nothing is created or checked on disk.
 */
#include "platform/defaults/StandardFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tonlark {

namespace {
std::filesystem::path fromEnvironment(const char* name, const char* fallbackUnderHome) {
    // An empty or relative value counts as unset.
    if (const char* v = std::getenv(name); v != nullptr && v[0] == '/') {
        return v;
    }
    return StandardFolders::home() / fallbackUnderHome;
}
}  // namespace

std::filesystem::path StandardFolders::home() {
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] != '\0') {
        return h;
    }
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    // Last resort, when neither HOME nor the account database names a folder.
    return "/";
}

std::filesystem::path StandardFolders::config() { return fromEnvironment("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path StandardFolders::data() { return fromEnvironment("XDG_DATA_HOME", ".local/share"); }

}  // namespace tonlark
