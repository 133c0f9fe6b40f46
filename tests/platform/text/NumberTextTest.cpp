#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/text/NumberText.h"

namespace tonlark::text {
namespace {

TEST(NumberText, PercentInTheGivenLocale) {
    const struct {
        double fraction;
        const char* locale;
        const char* text;
    } cases[] = {
        {0.35, "en_US", "35%"},
        {0.8, "en_US", "80%"},
        {1.0, "en_US", "100%"},
        {0.0, "en_US", "0%"},
        {0.125, "en_US", "12%"},  // a half goes to the even neighbour
        {0.135, "en_US", "14%"},
        {0.5, "de_DE", "50\u00a0%"},  // the locale's spacing
        {0.5, "tr_TR", "%50"},        // and placement
        {std::numeric_limits<double>::quiet_NaN(), "en_US", "0%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentText(c.fraction, c.locale), c.text) << c.fraction << " " << c.locale;
    }
}

TEST(NumberText, PercentInTheCurrentLocale) {
    // The test environment runs in the C locale, whose percentage reads as in English.
    EXPECT_EQ(percentText(0.35), "35%");
}

}  // namespace
}  // namespace tonlark::text
