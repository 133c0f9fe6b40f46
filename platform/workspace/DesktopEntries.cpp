/*
 * Finds an installed application by reading desktop entry files from a list of data folders, in
 * order of precedence. A lookup first tries the file directly named after the identifier, which
 * costs one check per folder. Only if no folder has it does it walk the whole trees, comparing
 * ids, program names and window classes. Both ways read a file as text and pass it to the same
 * parser, which also decides whether an entry counts. The folder list is fixed at construction and
 * nothing is cached.
 */
#include "platform/workspace/DesktopEntries.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace tonlark {

namespace {

// Entries larger than this are not launcher entries; they are skipped unread.
constexpr std::uintmax_t largestEntry = 256 * 1024;

// Strips blanks, tabs and the carriage return that a file with CRLF line ends leaves after
// getline. Text of nothing but these gives an empty string.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Compares byte by byte. The casts matter because tolower is undefined for a negative char, which
// bytes above 127 can be.
bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The value of a string key, with the escapes of the entry format resolved.
std::string unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                // An unlisted escape gives the character itself, so a doubled backslash becomes
                // one.
                out += value[i];
        }
    }
    return out;
}

// The program of an Exec value: its first word, quoted or not.
std::optional<std::string> program(std::string_view exec) {
    // For example, "/opt/My App/run" in quotes followed by %U gives /opt/My App/run, while firefox
    // %u gives firefox. Inside quotes a backslash lets the next character through, even a quote.
    // An empty value or an empty pair of quotes gives nothing.
    std::string word;
    std::size_t i = 0;
    while (i < exec.size() && exec[i] == ' ') ++i;
    if (i < exec.size() && exec[i] == '"') {
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            word += exec[i];
        }
    } else {
        for (; i < exec.size() && exec[i] != ' '; ++i) word += exec[i];
    }
    if (word.empty()) return std::nullopt;
    return word;
}

// A missing, unreadable or too large file gives empty text. The parser finds no type in that, so
// callers need no separate error path.
std::string readSmallFile(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > largestEntry) return {};
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// For example, kde/viewer.desktop becomes kde-viewer. The 8 is the length of ".desktop".
std::string entryID(const std::filesystem::path& relative) {
    std::string id = relative.generic_string();
    std::replace(id.begin(), id.end(), '/', '-');
    if (id.ends_with(".desktop")) id.resize(id.size() - 8);
    return id;
}

}  // namespace

DesktopEntries::DesktopEntries(std::vector<std::filesystem::path> dataFolders)
    : folders_(std::move(dataFolders)) {}

DesktopEntries DesktopEntries::forCurrentUser() { return DesktopEntries(standardDataFolders()); }

std::vector<std::filesystem::path> DesktopEntries::standardDataFolders() {
    std::vector<std::filesystem::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative or empty value is passed over in favour of HOME; if that is not absolute either,
    // there is no user folder in the list.
    if (dataHome && dataHome[0] == '/') {
        folders.emplace_back(dataHome);
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        folders.push_back(std::filesystem::path(home) / ".local/share");
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    // A variable that is set but empty gets the default too. A list such as /a::b:/c gives /a and
    // /c.
    std::string_view dirs = dataDirs && dataDirs[0] ? dataDirs : "/usr/local/share:/usr/share";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const std::string_view one = dirs.substr(0, colon);
        if (!one.empty() && one.front() == '/')
            folders.emplace_back(std::string(one));  // relative ones are ignored
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return folders;
}

std::optional<InstalledApplication> DesktopEntries::parse(std::string_view text, std::string identifier) {
    bool inMainGroup = false;
    // Left unset until their key is seen, so an absent key differs from an empty one. A key that
    // occurs twice keeps its last value.
    std::optional<std::string> type, name, icon, exec, hidden;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        const std::string entry = trimmed(line);
        if (entry.empty() || entry.front() == '#') continue;
        if (entry.front() == '[') {
            // Other groups, such as those for an entry's actions, have Name and Exec keys of their
            // own, which must not replace the main ones.
            inMainGroup = entry == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = entry.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trimmed(std::string_view(entry).substr(0, equals));
        // Trimmed before the escapes are resolved, so that a blank written as \s at either end
        // survives. Only the first '=' splits the line; later ones belong to the value.
        const std::string value = unescaped(trimmed(std::string_view(entry).substr(equals + 1)));
        if (key == "Type") type = value;
        if (key == "Name") name = value;
        if (key == "Icon") icon = value;
        if (key == "Exec") exec = value;
        if (key == "Hidden") hidden = value;
    }
    // An absent type compares unequal and an absent Hidden is not "true", so Type and Name are
    // required while Hidden is optional.
    if (type != "Application" || !name || name->empty() || hidden == "true") return std::nullopt;
    InstalledApplication application;
    application.identifier = std::move(identifier);
    application.name = *name;
    if (icon && !icon->empty()) application.iconName = *icon;
    if (exec) application.executable = program(*exec);
    return application;
}

std::optional<InstalledApplication> DesktopEntries::find(std::string_view identifier) const {
    // Ids have '-' where the path has '/', so an identifier with a slash names no entry, and
    // joined below it would point into a subfolder.
    if (identifier.empty() || identifier.find('/') != std::string_view::npos) return std::nullopt;
    const std::string wanted(identifier);
    // The entry of that id, in the first folder that has one.
    for (const auto& folder : folders_) {
        const auto path = folder / "applications" / (wanted + ".desktop");
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) continue;
        // An entry that is hidden here hides the later ones too.
        return parse(readSmallFile(path), wanted);
    }
    // Else an entry of that id in a subfolder, or one that starts that program or names that
    // window class.
    std::set<std::string> seen;
    for (const auto& folder : folders_) {
        const auto root = folder / "applications";
        std::error_code error;
        auto it = std::filesystem::recursive_directory_iterator(
            root, std::filesystem::directory_options::skip_permission_denied, error);
        // A data folder without an "applications" folder is normal; the next one is tried.
        if (error) continue;
        for (; it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (error) break;
            if (!it->is_regular_file(error) || it->path().extension() != ".desktop") continue;
            const std::string id = entryID(std::filesystem::relative(it->path(), root, error));
            // Recorded before parsing, so a hidden entry also covers later ones of its id.
            if (!seen.insert(id).second) continue;  // an earlier folder's entry of that id wins
            const std::string text = readSmallFile(it->path());
            // The result carries the identifier that was asked for, not the entry's own id, so the
            // caller gets back the name it knows.
            auto application = parse(text, wanted);
            if (!application) continue;
            bool matches =
                id == wanted ||
                (application->executable &&
                 sameLetters(std::filesystem::path(*application->executable).filename().string(), wanted));
            if (!matches) {
                // Looked up in the raw text because the parsed application does not hold this key.
                const auto wmClass = text.find("StartupWMClass=");
                if (wmClass != std::string::npos) {
                    const auto end = text.find('\n', wmClass);
                    matches = sameLetters(
                        trimmed(std::string_view(text).substr(wmClass + 15, end - wmClass - 15)), wanted);
                }
            }
            if (matches) return application;
        }
    }
    return std::nullopt;
}

}  // namespace tonlark
