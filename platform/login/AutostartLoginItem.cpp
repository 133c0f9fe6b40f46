/*
 * Starts the program at login through a desktop entry in the autostart folder, with a counterpart
 * that keeps its state only in memory. The entry file is the sole record: status reads it anew on
 * each call, registerItem writes it whole and unregisterItem deletes it. A switched-off entry
 * counts as the user's choice, which registerItem overrides only when byUser is set. status
 * recognises the program's entry by its Exec text, so reading and writing both have to go through
 * quotedExecArgument.
 */
#include "platform/login/AutostartLoginItem.h"

#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/defaults/AtomicFile.h"
#include "platform/defaults/StandardFolders.h"
#include "platform/proc/CurrentProcess.h"

namespace tonlark {

namespace {

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

bool hasControlCharacter(std::string_view text) {
    // As plain char, the bytes of non-ASCII UTF-8 letters could be negative and would pass for
    // control characters.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

}  // namespace

AutostartLoginItem::AutostartLoginItem(std::filesystem::path autostartFolder, std::string fileName,
                                       std::string displayName, std::string executablePath)
    : entryPath_(std::move(autostartFolder) / std::move(fileName)),
      displayName_(std::move(displayName)),
      executablePath_(std::move(executablePath)) {}

std::filesystem::path AutostartLoginItem::standardFolder() { return StandardFolders::config() / "autostart"; }

AutostartLoginItem AutostartLoginItem::forCurrentUser(std::string fileName, std::string displayName) {
    return AutostartLoginItem(standardFolder(), std::move(fileName), std::move(displayName),
                              CurrentProcess::executablePath().value_or(std::string()));
}

LoginItemStatus AutostartLoginItem::status() const {
    std::ifstream in(entryPath_);
    if (!in) return LoginItemStatus::notRegistered;
    // Only the main group counts.
    bool inMainGroup = false;
    bool switchedOff = false;
    // Stays unset without an Exec key and then equals no expected text; if the key occurs twice,
    // the last one counts.
    std::optional<std::string> exec;
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') {
            // Any other group header ends the main group, so the keys of an action group are
            // ignored.
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trimmed(std::string_view(text).substr(0, equals));
        const std::string value = trimmed(std::string_view(text).substr(equals + 1));
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false")) {
            switchedOff = true;
        }
        if (key == "Exec") exec = value;
    }
    // Checked before Exec, so a switched-off entry keeps this status even if the program has since
    // moved.
    if (switchedOff) return LoginItemStatus::requiresApproval;
    if (exec != quotedExecArgument(executablePath_)) return LoginItemStatus::notRegistered;
    return LoginItemStatus::enabled;
}

// Applies two layers of escaping. The path /opt/a$b is first quoted as "/opt/a\$b" and then
// written as "/opt/a\\$b"; a single backslash ends up as four, and a percent sign is doubled
// because Exec reads it as the start of a field code.
std::string AutostartLoginItem::quotedExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        switch (c) {
            case '"':
            case '`':
            case '$':
                quoted += '\\';
                quoted += c;
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '%':
                quoted += "%%";
                break;
            default:
                quoted += c;
        }
    }
    quoted += '"';
    // The Exec value is itself a string value, whose backslashes are escaped once more.
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string AutostartLoginItem::entryText() const {
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + displayName_ + "\n";
    text += "Exec=" + quotedExecArgument(executablePath_) + "\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

void AutostartLoginItem::registerItem(bool byUser) {
    if (!byUser && status() == LoginItemStatus::requiresApproval) return;  // the user switched it off
    if (executablePath_.empty() || executablePath_.front() != '/') {
        throw LoginItemError("The program’s location is unknown.");
    }
    // A line break in either value would end its line and let the rest be read as another key.
    if (hasControlCharacter(executablePath_) || hasControlCharacter(displayName_)) {
        throw LoginItemError("The program’s location cannot be written into a login item.");
    }
    std::error_code error;
    std::filesystem::create_directories(entryPath_.parent_path(), error);
    if (error)
        throw LoginItemError("Could not create " + entryPath_.parent_path().string() + ": " +
                             error.message());
    // The new text replaces the whole entry, which also clears a Hidden or disabled mark.
    error = writeFileAtomically(entryPath_, entryText());
    if (error) throw LoginItemError("Could not write " + entryPath_.string() + ": " + error.message());
}

void AutostartLoginItem::unregisterItem() {
    std::error_code error;
    // A file that is already absent sets no error, so unregistering twice succeeds.
    std::filesystem::remove(entryPath_, error);
    if (error) throw LoginItemError("Could not remove " + entryPath_.string() + ": " + error.message());
}

void MemoryLoginItem::registerItem(bool byUser) {
    ++registerCalls;
    if (!failNext.empty()) {
        // The text is taken out before the throw, so only one call fails; that call has already
        // been counted.
        const std::string text = std::exchange(failNext, std::string());
        throw LoginItemError(text);
    }
    if (!byUser && status_ == LoginItemStatus::requiresApproval) return;
    // With needsApproval set, even a registration by the user ends in requiresApproval.
    status_ = needsApproval ? LoginItemStatus::requiresApproval : LoginItemStatus::enabled;
}

void MemoryLoginItem::unregisterItem() {
    ++unregisterCalls;
    if (!failNext.empty()) {
        // failNext is shared with registerItem, so whichever of the two is called first uses it
        // up; status_ keeps its value.
        const std::string text = std::exchange(failNext, std::string());
        throw LoginItemError(text);
    }
    status_ = LoginItemStatus::notRegistered;
}

}  // namespace tonlark
