#pragma once

#include <filesystem>

namespace tonlark {

// The per-user base folders of this desktop (XDG base directories). Each answers the
// environment variable when it holds an absolute path, otherwise the conventional folder
// under the home folder ($HOME, or the account's home when HOME is unset).
struct StandardFolders final {
    // $XDG_CONFIG_HOME, default ~/.config: where preferences live.
    static std::filesystem::path config();
    // $XDG_DATA_HOME, default ~/.local/share: the application-support folder.
    static std::filesystem::path data();
    // The user's home folder.
    static std::filesystem::path home();
};

}  // namespace tonlark
