/*
 * Extracts the resource and jetsam coalitions of one process from a launchctl report, and gives
 * nothing as soon as one check fails. fromOutput checks the size and encoding, then parse splits
 * the text into trimmed lines and has section read each of the two blocks. Both blocks must name
 * the same owner. The lines are views into the caller's text; the result holds its own strings.
 */
#include "core/LaunchCoalition.h"

#include <algorithm>
#include <string>

#include "core/AppIdentity.h"
#include "core/DecimalText.h"
#include "core/Utf8.h"

namespace tonlark {

namespace {

// Horizontal white space: tab and the space separators, not line breaks.
bool isHorizontalSpace(char32_t c) {
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// Length in bytes of the UTF-8 sequence that ends text, when it is well formed.
std::optional<char32_t> decodeBack(std::string_view text, std::size_t& length) {
    // Walks back over continuation bytes (10xxxxxx) to the lead byte, at most four bytes from the
    // end. For U+00A0, stored as C2 A0, n = 1 is skipped and n = 2 decodes. The decoder must use
    // exactly n bytes, otherwise stray continuation bytes after a shorter character would count as
    // part of it.
    for (std::size_t n = 1; n <= 4 && n <= text.size(); ++n) {
        const auto c = static_cast<unsigned char>(text[text.size() - n]);
        if ((c & 0xC0) == 0x80) continue;
        std::size_t decoded = 0;
        const auto value = utf8::decodeFront(text.substr(text.size() - n), decoded);
        if (!value || decoded != n) return std::nullopt;
        length = n;
        return value;
    }
    return std::nullopt;
}

std::string_view trimHorizontalSpace(std::string_view text) {
    std::size_t length = 0;
    for (auto c = utf8::decodeFront(text, length); c && isHorizontalSpace(*c); c = utf8::decodeFront(text, length)) {
        text.remove_prefix(length);
    }
    for (auto c = decodeBack(text, length); c && isHorizontalSpace(*c); c = decodeBack(text, length)) {
        text.remove_suffix(length);
    }
    return text;
}

// The body lines that begin with prefix, each without it.
std::vector<std::string_view> valuesAfter(std::string_view prefix,
                                          const std::vector<std::string_view>& body) {
    std::vector<std::string_view> values;
    for (std::string_view line : body) {
        // The prefix must start the line, so "ID = " does not pick up a "bundle ID = " line.
        if (line.starts_with(prefix)) values.push_back(line.substr(prefix.size()));
    }
    return values;
}

bool isTheOnlyValue(std::string_view prefix, std::string_view expected,
                    const std::vector<std::string_view>& body) {
    const auto values = valuesAfter(prefix, body);
    return values.size() == 1 && values.front() == expected;
}

}  // namespace

std::optional<LaunchCoalition> LaunchCoalition::fromOutput(std::string_view output, std::int32_t pid,
                                                           std::string_view bundleID) {
    // The size comes first, so an oversized report is refused before its bytes are scanned.
    if (output.size() >= outputLimit) return std::nullopt;
    if (!utf8::isValid(output)) return std::nullopt;
    return parse(output, pid, bundleID);
}

std::optional<LaunchCoalition> LaunchCoalition::parse(std::string_view text, std::int32_t pid,
                                                      std::string_view bundleID) {
    if (bundleID.empty() || AppIdentity::isOwnApp(bundleID) ||
        bundleID == AppIdentity::webKitGPUBundleIdentifier) {
        return std::nullopt;
    }
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a line break ends at the end of the text, because min turns npos
        // into the size. Empty lines are skipped.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) lines.push_back(trimHorizontalSpace(text.substr(start, end - start)));
        start = end + 1;
    }
    if (lines.empty() || lines.front() != "pid/" + std::to_string(pid) + " = {") return std::nullopt;

    const auto resource = section("resource", lines);
    if (!resource) return std::nullopt;
    const auto jetsam = section("jetsam", lines);
    if (!jetsam) return std::nullopt;
    if (resource->bundleID != jetsam->bundleID) return std::nullopt;
    // The Playwright identifier is accepted under a different owner; the result then carries the
    // owner from the report, not the requested identifier.
    if (resource->bundleID != bundleID && bundleID != AppIdentity::playwrightBundleIdentifier)
        return std::nullopt;
    return LaunchCoalition{resource->id, jetsam->id, resource->bundleID};
}

std::optional<LaunchCoalition::Section> LaunchCoalition::section(std::string_view kind,
                                                                 const std::vector<std::string_view>& lines) {
    const std::string header = std::string(kind) + " coalition = {";
    // Exactly one header is required. This refuses duplicate blocks and also guarantees that open
    // + 1 below is a valid position.
    if (std::count(lines.begin(), lines.end(), header) != 1) return std::nullopt;
    const auto open = std::find(lines.begin(), lines.end(), header);
    // The body ends at the first line that is just "}".
    const auto close = std::find(open + 1, lines.end(), std::string_view("}"));
    if (close == lines.end()) return std::nullopt;
    const std::vector<std::string_view> body(open + 1, close);

    const auto bundleIDs = valuesAfter("bundle ID = ", body);
    if (bundleIDs.size() != 1 || bundleIDs.front().empty()) return std::nullopt;
    if (!isTheOnlyValue("type = ", kind, body)) return std::nullopt;
    if (!isTheOnlyValue("state = ", "active", body)) return std::nullopt;
    const auto ids = valuesAfter("ID = ", body);
    if (ids.size() != 1) return std::nullopt;
    // The number is parsed only to check it: an ID that is not a decimal number, or is zero, is
    // refused, while the original text is what gets returned.
    const auto id = parseDecimalInt64(ids.front());
    if (!id || *id == 0) return std::nullopt;
    return Section{std::string(ids.front()), std::string(bundleIDs.front())};
}

}  // namespace tonlark
