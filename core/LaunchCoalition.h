#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonlark {

// The launchd coalitions of one process, read from the report that "launchctl print pid/<pid>"
// prints. Two processes belong together when their coalitions are equal.
struct LaunchCoalition final {
    std::string resource;  // the "ID = " value of the resource coalition, as written
    std::string jetsam;    // the "ID = " value of the jetsam coalition, as written
    std::string owner;     // the bundle identifier that owns both coalitions

    friend bool operator==(const LaunchCoalition&, const LaunchCoalition&) = default;

    // One coalition block of the report.
    struct Section final {
        std::string id;        // the "ID = " text, as written
        std::string bundleID;  // the "bundle ID = " text
        friend bool operator==(const Section&, const Section&) = default;
    };

    // Reports of this many bytes or more are refused.
    static constexpr std::size_t outputLimit = 262144;

    // Checks the raw report (below the size limit, valid UTF-8) and parses it.
    static std::optional<LaunchCoalition> fromOutput(std::string_view output, std::int32_t pid,
                                                     std::string_view bundleID);
    // The coalitions of the process pid as owned by bundleID, or nothing when the report does not
    // prove them.
    static std::optional<LaunchCoalition> parse(std::string_view text, std::int32_t pid,
                                                std::string_view bundleID);
    // The block "<kind> coalition = {" ... "}" among the trimmed lines; kind is "resource" or "jetsam".
    static std::optional<Section> section(std::string_view kind, const std::vector<std::string_view>& lines);
};

}  // namespace tonlark
