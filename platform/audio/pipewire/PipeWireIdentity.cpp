/*
 * Works out which application a process belongs to. DesktopEntryIndex::read parses the desktop
 * entry files into maps from program to entry id and from entry id to name and icon, so the later
 * lookups touch no file. applicationIdentity tries its sources in a fixed order: the caller passes
 * in the sandbox's id, which flatpakApplicationID can read from /proc, and the index answers for
 * the program. Folder order matters, because add keeps the first value it gets for a key.
 */
#include "platform/audio/pipewire/PipeWireIdentity.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace tonlark {
namespace {

// Carriage returns go too, so a file with CRLF line ends parses like any other. Text of nothing
// but blanks gives an empty string.
std::string trimmed(std::string s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first word of a command line, honouring double quotes and skipping "env" with its settings.
std::string commandProgram(const std::string& exec) {
    // For example, env LANG=C "/opt/My App/run" %U splits into four words; "env" and the setting
    // are skipped and the result is "run".
    std::vector<std::string> words;
    std::string word;
    // `any` tells a word that is empty but quoted from no word at all, so a run of blanks adds
    // nothing to the list.
    bool quoted = false, any = false;
    for (const char c : exec) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    std::size_t i = 0;
    if (i < words.size() && baseName(words[i]) == "env") {
        ++i;
        while (i < words.size() && (words[i].find('=') != std::string::npos || words[i].starts_with("-"))) ++i;
    }
    return i < words.size() ? baseName(words[i]) : std::string{};
}

// A program that runs others (a shell, an interpreter, a sandbox or launcher): an entry that
// starts one names no program of its own, and every other process of it would take its identity.
bool runsOtherPrograms(const std::string& program) {
    static const std::set<std::string> launchers = {
        "sh",   "bash", "dash", "zsh",  "fish", "perl",  "ruby", "node",  "java",     "gjs",
        "mono", "wine", "sudo", "pkexec", "flatpak", "snap", "xdg-open", "gtk-launch", "gio"};
    // The prefix also covers versioned interpreters such as "python3" or "python3.12".
    return launchers.contains(program) || program.starts_with("python");
}

// An empty value counts as a missing one, so that callers move on to their next source.
std::optional<std::string> prop(const PipeWireProps& props, const char* key) {
    const auto it = props.find(key);
    if (it == props.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

}  // namespace

DesktopEntryIndex DesktopEntryIndex::read(const std::vector<std::filesystem::path>& dataFolders) {
    DesktopEntryIndex index;
    for (const auto& folder : dataFolders) {
        const auto applications = folder / "applications";
        // With an error code the iterator does not throw: a data folder without "applications"
        // leaves the error set, the loop below is skipped and the next folder gets its turn.
        std::error_code error;
        std::filesystem::recursive_directory_iterator it(applications, error), end;
        for (; !error && it != end; it.increment(error)) {
            const auto& path = it->path();
            if (path.extension() != ".desktop" || !it->is_regular_file(error)) continue;
            std::ifstream in(path);
            std::string line, exec, tryExec, name, icon;
            // Declared inside the loop, so nothing read from one file carries over to the next.
            bool inEntry = false, hidden = false, noDisplay = false;
            while (std::getline(in, line)) {
                line = trimmed(line);
                // Only the main group counts. Further groups, such as those for an entry's extra
                // actions, have their own Name and Exec, which would otherwise overwrite the
                // application's.
                if (line.starts_with("[")) {
                    inEntry = line == "[Desktop Entry]";
                    continue;
                }
                if (!inEntry) continue;
                if (line.starts_with("Exec=")) exec = trimmed(line.substr(5));
                if (line.starts_with("TryExec=")) tryExec = trimmed(line.substr(8));
                if (line == "Hidden=true") hidden = true;
                if (line == "NoDisplay=true") noDisplay = true;
                // The "=" right after the key leaves out translated names: "Name[de]=" does not
                // match, so the untranslated name is kept.
                if (line.starts_with("Name=")) name = trimmed(line.substr(5));
                if (line.starts_with("Icon=")) icon = trimmed(line.substr(5));
            }
            if (hidden) continue;
            // TryExec is a bare program path, so its base name is enough; Exec is a command line
            // with arguments and has to be split first.
            const std::string program = tryExec.empty() ? commandProgram(exec) : baseName(tryExec);
            // Only the last extension is dropped, so dots within the id survive:
            // "org.example.App.desktop" becomes "org.example.App", and "kde/viewer.desktop"
            // becomes "kde-viewer".
            auto relative = path.lexically_relative(applications).replace_extension().generic_string();
            for (auto& c : relative)
                if (c == '/') c = '-';
            // An entry that starts a launcher still names its application and icon.
            index.add(program.empty() || runsOtherPrograms(program) ? std::string() : program, relative, name, icon,
                      !noDisplay);
        }
    }
    return index;
}

std::vector<std::filesystem::path> DesktopEntryIndex::standardDataFolders() {
    std::vector<std::filesystem::path> folders;
    // A variable that is set but empty counts as unset. With neither variable usable the list has
    // no user folder and starts with the system's.
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home)
        folders.emplace_back(home);
    else if (const char* user = std::getenv("HOME"); user && *user)
        folders.emplace_back(std::filesystem::path(user) / ".local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::stringstream list(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
    std::string folder;
    // The user's folder is already in front, so its entries win over the system's in add. Empty
    // pieces, as in "/a::/b", are skipped, since an empty path would mean the working directory.
    while (std::getline(list, folder, ':'))
        if (!folder.empty()) folders.emplace_back(folder);
    return folders;
}

std::optional<std::string> DesktopEntryIndex::entryFor(const std::string& executableName, bool shownOnly) const {
    const auto it = entries_.find(executableName);
    if (it == entries_.end()) return std::nullopt;
    // The set holds entry ids, not program names, so the program is resolved to its entry before
    // the check.
    if (shownOnly && hiddenFromMenus_.contains(it->second)) return std::nullopt;
    return it->second;
}

std::optional<std::string> DesktopEntryIndex::nameOf(const std::string& entryID) const {
    const auto it = names_.find(entryID);
    if (it == names_.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

std::optional<std::string> DesktopEntryIndex::iconOf(const std::string& entryID) const {
    const auto it = icons_.find(entryID);
    if (it == icons_.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

void DesktopEntryIndex::add(const std::string& executableName, const std::string& entryID,
                            const std::string& name, const std::string& icon, bool shown) {
    // Every entry keeps its name and icon, also one whose program another entry starts or that
    // names none (the entries of sandboxed applications all start "flatpak").
    if (!executableName.empty()) entries_.emplace(executableName, entryID);
    if (!name.empty()) names_.emplace(entryID, name);
    if (!icon.empty()) icons_.emplace(entryID, icon);
    if (!shown) hiddenFromMenus_.insert(entryID);
}

std::optional<std::string> applicationIdentity(const PipeWireProps& node, const PipeWireProps& client,
                                               const std::optional<std::string>& flatpakID,
                                               const DesktopEntryIndex& entries) {
    // The sandbox's id comes first because the properties below are partly what the application
    // says of itself.
    if (flatpakID && !flatpakID->empty()) return flatpakID;
    if (auto portal = prop(client, "pipewire.access.portal.app_id")) return portal;
    // The stream's own property is preferred; the client's stands in when the stream has none.
    auto binary = prop(node, "application.process.binary");
    if (!binary) binary = prop(client, "application.process.binary");
    // A program that no entry starts does not end the search: it falls through to the announced
    // application id.
    if (binary)
        if (auto entry = entries.entryFor(baseName(*binary))) return entry;
    if (auto id = prop(node, "application.id")) return id;
    if (auto id = prop(client, "application.id")) return id;
    return std::nullopt;
}

std::optional<std::string> flatpakIDFromInfo(const std::string& info) {
    std::stringstream in(info);
    std::string line;
    bool inApplication = false;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.starts_with("[")) {
            // Recomputed at every group header, so a "name=" line in another group is not taken
            // for the application's.
            inApplication = line == "[Application]";
            continue;
        }
        if (inApplication && line.starts_with("name=")) {
            auto name = trimmed(line.substr(5));
            // An empty name is passed over and the search goes on.
            if (!name.empty()) return name;
        }
    }
    return std::nullopt;
}

std::optional<std::string> flatpakApplicationID(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    // /proc/<pid>/root is the file system as that process sees it, so the path finds the file at
    // the top of its sandbox. Opening fails alike for a process that has ended, one that may not
    // be inspected and one without the file; each gives nothing.
    std::ifstream in("/proc/" + std::to_string(pid) + "/root/.flatpak-info");
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return flatpakIDFromInfo(text.str());
}

}  // namespace tonlark
