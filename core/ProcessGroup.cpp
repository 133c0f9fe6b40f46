/*
 * Works out which desktop application a process belongs to from two texts: its control group
 * listing and its sandbox information file. One path is picked from the listing, its components
 * are tried from the innermost outwards, and the first one that parses as an application unit is
 * taken apart. The sandbox lookup joins both sources: the information file wins, and a unit
 * started by Flatpak fills in what it lacks. No state is kept between calls, and lines that do not
 * have the expected form are skipped.
 */
#include "core/ProcessGroup.h"

namespace tonlark {
namespace {

constexpr std::string_view appPrefix = "app-";
constexpr std::string_view scopeSuffix = ".scope";
constexpr std::string_view serviceSuffix = ".service";
constexpr std::string_view flatpakLauncher = "flatpak";

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Calls `line` with each line of the text, the newline left out.
template <typename Visit>
void eachLine(std::string_view text, Visit line) {
    // A final newline gives no extra empty line, since the loop ends once the text is used up; a
    // last line without a newline is still visited.
    while (!text.empty()) {
        const auto end = text.find('\n');
        line(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A unit name's "\xNN" escapes decoded; any other backslash stays as written.
std::string unescaped(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Three characters must follow the backslash, so an escape cut short by the end of the
        // name is copied as written. "\x2d" becomes 2 * 16 + 13 = 45, which is '-'.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const int high = hexDigit(name[i + 2]);
            const int low = hexDigit(name[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // The loop's own increment passes the fourth character of the escape.
                i += 3;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

std::optional<ProcessGroup::AppUnit> parseUnit(std::string_view name) {
    if (!name.starts_with(appPrefix)) return std::nullopt;
    std::string_view body;
    if (name.ends_with(scopeSuffix)) {
        // Prefix and suffix cannot overlap, because neither suffix contains the '-' that ends the
        // prefix, so this length cannot wrap below zero.
        body = name.substr(appPrefix.size(), name.size() - appPrefix.size() - scopeSuffix.size());
        // The last dash cuts off the random part, which must be there and not be empty:
        // "app-gnome-org.example.App-1234.scope" leaves "gnome-org.example.App" here.
        const auto dash = body.rfind('-');
        if (dash == std::string_view::npos || dash + 1 == body.size()) return std::nullopt;
        body = body.substr(0, dash);
    } else if (name.ends_with(serviceSuffix)) {
        body = name.substr(appPrefix.size(), name.size() - appPrefix.size() - serviceSuffix.size());
        if (const auto at = body.find('@'); at != std::string_view::npos) {
            if (at + 1 == body.size()) return std::nullopt;  // a template, not a unit that runs
            body = body.substr(0, at);
        }
    } else {
        return std::nullopt;
    }
    ProcessGroup::AppUnit unit;
    // The first dash left ends the launcher; without one the whole body is the id. Unescaping has
    // to wait until after this split, or a dash decoded from "\x2d" would be taken for the
    // separator.
    if (const auto dash = body.find('-'); dash != std::string_view::npos) {
        unit.launcher = std::string(body.substr(0, dash));
        body.remove_prefix(dash + 1);
        if (unit.launcher.empty()) return std::nullopt;
    }
    unit.applicationID = unescaped(body);
    if (unit.applicationID.empty()) return std::nullopt;
    unit.unit = std::string(name);
    return unit;
}

}  // namespace

std::optional<std::string> ProcessGroup::controlGroup(std::string_view cgroupText) {
    if (cgroupText.size() >= textLimit) return std::nullopt;
    std::optional<std::string> unified, named;
    eachLine(cgroupText, [&](std::string_view line) {
        const auto first = line.find(':');
        if (first == std::string_view::npos) return;
        const auto second = line.find(':', first + 1);
        if (second == std::string_view::npos) return;
        const std::string_view hierarchy = line.substr(0, first);
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        // Only the first two colons separate fields, so the path may contain colons itself.
        const std::string_view path = line.substr(second + 1);
        if (!path.starts_with('/')) return;
        // The first line of each kind wins, and both are collected because the unified path is
        // preferred whichever comes first.
        if (hierarchy == "0" && controllers.empty() && !unified) unified = std::string(path);
        if (controllers == "name=systemd" && !named) named = std::string(path);
    });
    return unified ? unified : named;
}

std::optional<ProcessGroup::AppUnit> ProcessGroup::appUnit(std::string_view controlGroup) {
    while (!controlGroup.empty()) {
        const auto slash = controlGroup.rfind('/');
        const std::string_view component =
            slash == std::string_view::npos ? controlGroup : controlGroup.substr(slash + 1);
        // For "/user.slice/app-a-b-1.scope/child", "child" fails to parse, then the scope gives
        // launcher "a" and id "b".
        if (auto unit = parseUnit(component)) return unit;
        if (slash == std::string_view::npos) break;
        controlGroup = controlGroup.substr(0, slash);
    }
    return std::nullopt;
}

std::optional<ProcessGroup::Sandbox> ProcessGroup::sandboxFromInfo(std::string_view infoText) {
    if (infoText.size() >= textLimit) return std::nullopt;
    Sandbox sandbox;
    std::string_view section;
    eachLine(infoText, [&](std::string_view line) {
        line = trimmed(line);
        if (line.starts_with('[')) {
            // The view points into infoText, so it stays valid for the lines that follow.
            section = line;
            return;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        // Testing for an empty id makes the first non-empty value win; a later "name" does not
        // replace it.
        if (section == "[Application]" && key == "name" && sandbox.applicationID.empty())
            sandbox.applicationID = std::string(value);
        if (section == "[Instance]" && key == "instance-id" && sandbox.instance.empty())
            sandbox.instance = std::string(value);
    });
    if (sandbox.applicationID.empty()) return std::nullopt;
    return sandbox;
}

std::optional<ProcessGroup::Sandbox> ProcessGroup::sandbox(const std::optional<std::string>& infoText,
                                                           const std::optional<std::string>& controlGroup) {
    std::optional<AppUnit> unit;
    // A unit from another launcher says nothing about a sandbox, so it is dropped here.
    if (controlGroup)
        if (auto found = appUnit(*controlGroup); found && found->launcher == flatpakLauncher) unit = std::move(found);
    if (infoText) {
        if (auto sandbox = sandboxFromInfo(*infoText)) {
            // The file's application id is kept; only a missing instance is borrowed from the
            // unit.
            if (sandbox->instance.empty() && unit) sandbox->instance = unit->unit;
            return sandbox;
        }
    }
    if (!unit) return std::nullopt;
    return Sandbox{unit->applicationID, unit->unit};
}

}  // namespace tonlark
