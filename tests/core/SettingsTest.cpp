/*
 * Pins down the value rules of the volume, equalizer and limiter settings: ranges, defaults,
 * derived values and JSON form. Constructors clean their arguments, but fields can be assigned
 * directly, so raw values are tested separately. The types differ in decoding: a volume is cleaned
 * as it is decoded, while equalizer and limiter settings keep the stored numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/EqualizerSettings.h"
#include "core/LimiterSettings.h"
#include "core/VolumeSetting.h"

namespace tonlark {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(VolumeSetting, SanitisesVolumeAndBalance) {
    // Finite values are clamped, volume to 0..1 and balance to -1..1, but values that are not
    // finite fall back to the defaults 1 and 0. Negative infinity shows the difference: it gives
    // volume 1, where clamping would give 0.
    const struct {
        double volume, balance, wantVolume, wantBalance;
    } cases[] = {
        {nan, nan, 1, 0}, {inf, inf, 1, 0}, {-inf, -inf, 1, 0},     {-0.2, 1.5, 0, 1},
        {0, -1, 0, -1},   {1.2, -3, 1, -1}, {0.5, 0.25, 0.5, 0.25},
    };
    for (const auto& c : cases) {
        const VolumeSetting s(c.volume, true, c.balance);
        EXPECT_EQ(s.volume, c.wantVolume) << c.volume;
        EXPECT_EQ(s.balance, c.wantBalance) << c.balance;
        EXPECT_TRUE(s.muted);
    }
    EXPECT_EQ(VolumeSetting(), VolumeSetting(1, false, 0));
}

TEST(VolumeSetting, GainIsTheSquaredVolumeOrZeroWhenMuted) {
    // Squaring gives 0.5 * 0.5 = 0.25, a value that a float holds exactly.
    EXPECT_EQ(VolumeSetting(0.5, false).gain(), 0.25f);
    EXPECT_EQ(VolumeSetting(0.5, true).gain(), 0.0f);
    EXPECT_EQ(VolumeSetting(1, false).gain(), 1.0f);
    VolumeSetting raw;  // fields set directly bypass the constructor's cleaning
    raw.volume = 2;
    // The volume is clamped before squaring, so 2 gives 1 and not 4.
    EXPECT_EQ(raw.gain(), 1.0f);
    raw.volume = nan;
    // In a raw field, NaN means silence, whereas the constructor would turn it into full volume.
    EXPECT_EQ(raw.gain(), 0.0f);
    raw.volume = 0.1;
    // The product is formed in double and narrowed to float once at the end; squaring a float
    // could round differently.
    EXPECT_EQ(raw.gain(), static_cast<float>(0.1 * 0.1));
}

TEST(VolumeSetting, JsonHasOptionalBalanceAndIsCleanedWhenDecoded) {
    EXPECT_EQ(encodeJson(VolumeSetting(0.8, true, -0.5)), R"({"volume":0.8,"muted":true,"balance":-0.5})");
    // Text without a balance is still accepted and reads as centred.
    EXPECT_EQ(decodeJson<VolumeSetting>(R"({"volume":0.8,"muted":false})"), VolumeSetting(0.8, false, 0));
    // Unknown keys such as "x" are ignored, and the numbers are clamped during decoding.
    EXPECT_EQ(decodeJson<VolumeSetting>(R"({"volume":3,"muted":false,"balance":-7,"x":1})"),
              VolumeSetting(1, false, -1));
    EXPECT_FALSE(decodeJson<VolumeSetting>(R"({"volume":0.8})"));
    EXPECT_FALSE(decodeJson<VolumeSetting>(R"({"muted":false})"));
    // A balance that is present but has the wrong type fails the decoding; the default covers only
    // a missing one.
    EXPECT_FALSE(decodeJson<VolumeSetting>(R"({"volume":0.8,"muted":false,"balance":"left"})"));
}

TEST(EqualizerSettings, SanitisesBandsAndKnowsWhenFlat) {
    // The band limit of 6 catches the 9, while NaN and infinity become 0, which leaves that band
    // unchanged.
    const EqualizerSettings s(9, nan, -inf);
    EXPECT_EQ(s, EqualizerSettings(6, 0, 0));
    EXPECT_EQ(EqualizerSettings(-6.5, 2.5, 6), EqualizerSettings(-6, 2.5, 6));
    EXPECT_TRUE(EqualizerSettings(0, 0, 0).isFlat());
    EXPECT_FALSE(EqualizerSettings(0, 0.1, 0).isFlat());
    EqualizerSettings raw;
    // A raw NaN counts as 0 here, so it does not make the equalizer look active.
    raw.low = nan;
    EXPECT_TRUE(raw.isFlat());
}

TEST(EqualizerSettings, DecodingKeepsStoredNumbers) {
    const auto e = decodeJson<EqualizerSettings>(R"({"low":9,"mid":0,"high":-1.5})");
    ASSERT_TRUE(e);
    // The 9 survives decoding, so whoever decodes the settings has to call sanitized to get the 6.
    EXPECT_EQ(e->low, 9);
    EXPECT_EQ(e->sanitized(), EqualizerSettings(6, 0, -1.5));
    EXPECT_FALSE(decodeJson<EqualizerSettings>(R"({"low":1,"mid":0})"));
    EXPECT_EQ(encodeJson(EqualizerSettings(1, -2, 0.5)), R"({"low":1.0,"mid":-2.0,"high":0.5})");
}

TEST(LimiterSettings, SanitisesAndDecodesAsStored) {
    EXPECT_EQ(LimiterSettings(), LimiterSettings(false, -1, 250));
    // Values that are not finite become the defaults of -1 dB and 250 ms, not the nearest limit.
    EXPECT_EQ(LimiterSettings(true, nan, inf), LimiterSettings(true, -1, 250));
    // The ceiling is held to -12..-1 and the release to 50..1000. A ceiling of 0 is therefore
    // lowered to -1 in the next check.
    EXPECT_EQ(LimiterSettings(true, -20, 10), LimiterSettings(true, -12, 50));
    EXPECT_EQ(LimiterSettings(true, 0, 5000), LimiterSettings(true, -1, 1000));
    EXPECT_EQ(LimiterSettings(false, -6, 400).ceilingDB, -6);

    const auto l = decodeJson<LimiterSettings>(R"({"enabled":true,"ceilingDB":-30,"releaseMS":2})");
    ASSERT_TRUE(l);
    // Both numbers are outside their ranges and are kept as stored, as with the equalizer.
    EXPECT_EQ(l->ceilingDB, -30);
    EXPECT_EQ(l->releaseMS, 2);
    EXPECT_FALSE(decodeJson<LimiterSettings>(R"({"enabled":true,"ceilingDB":-3})"));
    EXPECT_EQ(encodeJson(LimiterSettings(true, -3, 100)),
              R"({"enabled":true,"ceilingDB":-3.0,"releaseMS":100.0})");
}

}  // namespace
}  // namespace tonlark
