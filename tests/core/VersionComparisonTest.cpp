/*
 * Checks isNewerVersion against a table of pairs; a candidate must be strictly greater, so equal
 * versions are not newer.
 */
#include <gtest/gtest.h>

#include "core/VersionComparison.h"

namespace tonlark {
namespace {

TEST(VersionComparison, ComparesDottedNumbers) {
    // Parts compare as numbers, so 10 beats 9, and missing parts count as 0. Empty parts are
    // dropped: "1..2" is 1.2 and beats 1.1, which 1.0.2 would not. A part that is not a plain
    // integer counts as 0, so "3-beta" loses to 2.9.
    const struct {
        const char* candidate;
        const char* current;
        bool newer;
    } cases[] = {
        {"2.1", "2.0.9", true},
        {"2.0.10", "2.0.9", true},
        {"2.0.9", "2.0.10", false},
        {"2.0", "2.0.0", false},
        {"2.0.0", "2.0", false},
        {"1.4", "1.4", false},
        {"2.0.0-beta", "2.0.0", false},
        {"3-beta", "2.9", false},
        {"rc1", "0", false},
        {"", "1.0", false},
        {"", "", false},
        {"0.1", "", true},
        {"1", "", true},
        {"1..2", "1.1", true},
        {".2.", "0.1", true},
        {"+2", "1", true},
        {"-1", "0", false},
        {"1.+-2", "1.0", false},
        {"99999999999999999999", "1", false},  // beyond 64 bits counts as 0
        {"9223372036854775807", "9223372036854775806", true},
        {"1. 2", "1.1", false},  // " 2" is not a plain integer
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isNewerVersion(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
    }
}

}  // namespace
}  // namespace tonlark
