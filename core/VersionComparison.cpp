/*
 * Splits both versions at the dots into numbers and lets the first difference decide.
 */
#include "core/VersionComparison.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/DecimalText.h"

namespace tonlark {

namespace {
std::vector<std::int64_t> components(std::string_view version) {
    std::vector<std::int64_t> out;
    while (!version.empty()) {
        const auto dot = version.find('.');
        const std::string_view part = version.substr(0, dot);
        // Dropping an empty part shifts the later ones: "1..2" compares as 1, 2.
        if (!part.empty()) out.push_back(parseDecimalInt64(part).value_or(0));
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    return out;
}
}  // namespace

bool isNewerVersion(std::string_view candidate, std::string_view current) {
    const auto a = components(candidate);
    const auto b = components(current);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // Padding the shorter list with zeros makes "2.0.1" newer than "2.0", while "2.0" and
        // "2.0.0" tie.
        const std::int64_t x = i < a.size() ? a[i] : 0;
        const std::int64_t y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace tonlark
