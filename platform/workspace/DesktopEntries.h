#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workspace/Workspace.h"

namespace tonlark {

// The applications installed on a freedesktop desktop: the desktop entries ("*.desktop", Type
// Application) in the "applications" folder of each data folder, the user's first
// ($XDG_DATA_HOME, default ~/.local/share), then $XDG_DATA_DIRS (default /usr/local/share and
// /usr/share); an entry in an earlier folder hides one of the same id in a later one. An entry's
// id is its path below "applications" with '/' read as '-' and without ".desktop". An
// identifier names the entry of that id, else the first entry whose StartupWMClass or whose
// program (the first word of Exec, without its folder) is the identifier (letter case aside).
// Hidden entries count as removed. Reads the folders afresh on every lookup. Any thread.
class DesktopEntries final {
public:
    explicit DesktopEntries(std::vector<std::filesystem::path> dataFolders);
    // The current user's data folders.
    static DesktopEntries forCurrentUser();
    static std::vector<std::filesystem::path> standardDataFolders();

    std::optional<InstalledApplication> find(std::string_view identifier) const;

    // One entry's text read as an application; none when it is not one (or is hidden).
    static std::optional<InstalledApplication> parse(std::string_view text, std::string identifier);

private:
    std::vector<std::filesystem::path> folders_;
};

}  // namespace tonlark
