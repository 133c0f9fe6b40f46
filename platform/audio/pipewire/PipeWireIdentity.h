#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tonlark {

// The properties of a PipeWire object, as text.
using PipeWireProps = std::map<std::string, std::string>;

// Which desktop entry starts which program: the base name of each entry's executable (its TryExec,
// else the first word of its Exec after any "env VAR=value" prefix) mapped to the entry's id (its
// file name without ".desktop", with folders below "applications" joined by "-"). The first
// folder that names a program wins, as for desktop entries generally.
class DesktopEntryIndex final {
public:
    DesktopEntryIndex() = default;
    // Reads the "applications" folders under each of the given data folders, in order.
    static DesktopEntryIndex read(const std::vector<std::filesystem::path>& dataFolders);
    // $XDG_DATA_HOME (default ~/.local/share), then $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
    static std::vector<std::filesystem::path> standardDataFolders();

    // The entry that starts the program; with `shownOnly`, only one the desktop shows in its
    // menus (not NoDisplay: a desktop shell's or a service's own entry).
    std::optional<std::string> entryFor(const std::string& executableName, bool shownOnly = false) const;
    // The entry's name ("Name") and icon ("Icon"), when it has them.
    std::optional<std::string> nameOf(const std::string& entryID) const;
    std::optional<std::string> iconOf(const std::string& entryID) const;
    void add(const std::string& executableName, const std::string& entryID, const std::string& name = {},
             const std::string& icon = {}, bool shown = true);

private:
    std::map<std::string, std::string> entries_;
    std::map<std::string, std::string> names_;
    std::map<std::string, std::string> icons_;
    std::set<std::string> hiddenFromMenus_;  // entry ids
};

// The application identity behind a playing stream: the Flatpak application id, else the one the
// portal granted it, else the desktop entry that starts its binary, else the application id it
// announces. Nothing for a process that is none of these (a command-line player, a helper, a
// script): its binary's name says what runs, not which application it is.
// `flatpakID` is what the sandbox says about the process (see flatpakApplicationID).
std::optional<std::string> applicationIdentity(const PipeWireProps& node, const PipeWireProps& client,
                                               const std::optional<std::string>& flatpakID,
                                               const DesktopEntryIndex& entries);

// The Flatpak application id of a running process, from its sandbox's information file; nothing
// for a process outside a sandbox or one that cannot be inspected.
std::optional<std::string> flatpakApplicationID(std::int32_t pid);
// The application id in the text of a sandbox information file ("name" in "[Application]").
std::optional<std::string> flatpakIDFromInfo(const std::string& info);

}  // namespace tonlark
