/*
 * Holds the equalizer presets against one table: each row must agree with allCases at the same
 * position, with the raw value, title and settings, and with both lookups back to the preset.
 */
#include <gtest/gtest.h>

#include "core/EqualizerPreset.h"

namespace tonlark {
namespace {

TEST(EqualizerPreset, TheFourPresetsTheirRawValuesAndMatching) {
    struct Case {
        EqualizerPreset preset;
        const char* raw;
        const char* title;
        EqualizerSettings settings;
    };
    const Case cases[] = {
        {EqualizerPreset::flat, "flat", "Flat", {0, 0, 0}},
        {EqualizerPreset::voice, "voice", "Voice", {-2.5, 2.5, 1.5}},
        {EqualizerPreset::warm, "warm", "Warm", {3, -0.5, -1.5}},
        {EqualizerPreset::clarity, "clarity", "Clarity", {-1, 1, 3}},
    };
    // Has to stop the test on a mismatch, since the loop uses the row number as an index into
    // allCases.
    ASSERT_EQ(EqualizerPresets::allCases.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(EqualizerPresets::allCases[i], c.preset);
        EXPECT_EQ(EqualizerPresets::rawValue(c.preset), c.raw);
        EXPECT_STREQ(EqualizerPresets::title(c.preset), c.title);
        EXPECT_EQ(EqualizerPresets::settings(c.preset), c.settings);
        EXPECT_EQ(EqualizerPresets::fromRawValue(c.raw), c.preset);
        EXPECT_EQ(EqualizerPresets::matching(c.settings), c.preset);
    }
    EXPECT_EQ(EqualizerPresets::fromRawValue("Voice"), std::nullopt);
    EXPECT_EQ(EqualizerPresets::fromRawValue(""), std::nullopt);
    // One differing number is enough to match nothing: 2.0 here in place of Voice's 1.5.
    EXPECT_EQ(EqualizerPresets::matching({-2.5, 2.5, 2.0}), std::nullopt);
}

}  // namespace
}  // namespace tonlark
