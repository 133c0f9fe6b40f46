/*
 * Checks the rules that clean ducking settings, the test for which applications get turned down,
 * the envelope that moves a gain between 1 and the attenuation, and the JSON form. Tests of
 * working behaviour start from active(), a usable configuration, and change a field to see its
 * effect. The envelope is fed a signal, the settings and a time in seconds, and its state carries
 * over from call to call, so the order and times of the calls matter. Stored numbers are decoded
 * as they stand and come into range through normalized().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/DuckingSettings.h"

namespace tonlark {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Must be valid text, since the parse result is dereferenced unchecked. It is in upper case, the
// form encoding gives, so JsonForm can compare it directly.
const Uuid group = *Uuid::parse("6F1A2B3C-4D5E-4F60-8172-839405A6B7C8");

// Sets just what isTarget() and the envelope need to act: the switch, a source and one group. The
// numbers stay at their defaults, which the slope test counts on.
DuckingSettings active() {
    DuckingSettings s;
    s.enabled = true;
    s.sourceID = "com.hnc.Discord";
    s.targetGroups = {group};
    return s;
}

TEST(DuckingSettings, DefaultsAndNormalising) {
    const DuckingSettings d;
    EXPECT_FALSE(d.enabled);
    EXPECT_FALSE(d.sourceID);
    EXPECT_TRUE(d.targetGroups.empty());
    EXPECT_EQ(d.attenuation, 0.35);
    EXPECT_EQ(d.thresholdDB, -40);
    EXPECT_EQ(d.attack, 0.25);
    EXPECT_EQ(d.hold, 0.6);
    EXPECT_EQ(d.release, 1.0);
    EXPECT_EQ(d.normalized(), d);

    struct Case {
        double DuckingSettings::*field;
        double given;
        double cleaned;
    };
    // Finite values go to the nearest bound, while NaN and infinities fall back to the field's
    // default: an attack of 9 gives 2, an infinite one gives 0.25.
    const Case cases[] = {
        {&DuckingSettings::attenuation, 0, 0.05}, {&DuckingSettings::attenuation, nan, 0.35},
        {&DuckingSettings::attenuation, 7, 1},    {&DuckingSettings::thresholdDB, -90, -60},
        {&DuckingSettings::thresholdDB, -3, -20}, {&DuckingSettings::thresholdDB, -inf, -40},
        {&DuckingSettings::attack, 0, 0.1},       {&DuckingSettings::attack, 9, 2},
        {&DuckingSettings::attack, inf, 0.25},    {&DuckingSettings::hold, -1, 0},
        {&DuckingSettings::hold, 3.5, 3},         {&DuckingSettings::hold, nan, 0.6},
        {&DuckingSettings::release, 100, 5},      {&DuckingSettings::release, 0.01, 0.1},
        {&DuckingSettings::release, nan, 1.0},    {&DuckingSettings::attack, 1.5, 1.5},
    };
    for (const Case& c : cases) {
        DuckingSettings s = active();
        s.*(c.field) = c.given;
        EXPECT_EQ(s.normalized().*(c.field), c.cleaned) << c.given;
    }

    DuckingSettings process = active();
    // A process-scoped identifier is dropped as the source, but the switch and the groups stay.
    process.sourceID = "pid:812:1718000000123456";
    EXPECT_FALSE(process.normalized().sourceID);
    EXPECT_EQ(process.normalized().targetGroups, process.targetGroups);
    EXPECT_TRUE(process.normalized().enabled);
}

TEST(DuckingSettings, TargetsAreGroupMembersOtherThanTheVoiceApp) {
    const DuckingSettings s = active();
    const Uuid other = Uuid::random();
    // This call meets all the conditions. Those below break one each: the app is the source
    // itself, has no group, is in a group not listed, ducking is off, or no source is set.
    EXPECT_TRUE(s.isTarget("com.spotify.client", group));
    EXPECT_FALSE(s.isTarget("com.hnc.Discord", group));
    EXPECT_FALSE(s.isTarget("com.spotify.client", std::nullopt));
    EXPECT_FALSE(s.isTarget("com.spotify.client", other));
    DuckingSettings off = s;
    off.enabled = false;
    EXPECT_FALSE(off.isTarget("com.spotify.client", group));
    DuckingSettings noVoice = s;
    noVoice.sourceID.reset();
    EXPECT_FALSE(noVoice.isTarget("com.spotify.client", group));
}

TEST(DuckingEnvelope, UnusableSettingsKeepItIdle) {
    DuckingEnvelope envelope;
    const DuckingSettings defaults;
    EXPECT_EQ(envelope.update(1.0f, defaults, 10), 1);
    EXPECT_EQ(envelope, DuckingEnvelope());

    // Ducked, then the settings become unusable: back to idle at once, without a release ramp.
    const DuckingSettings s = active();
    // Two updates are needed because the first has no earlier time to measure from. The next 0.2 s
    // bring the gain to 1 - 0.2 * 0.65 / 0.25 = 0.48, which makes the reset below visible.
    envelope.update(1.0f, s, 0);
    envelope.update(1.0f, s, 0.2);
    ASSERT_LT(envelope.gain(), 1);
    DuckingSettings noTargets = s;
    noTargets.targetGroups.clear();
    EXPECT_EQ(envelope.update(1.0f, noTargets, 0.3), 1);
    EXPECT_EQ(envelope, DuckingEnvelope());

    // Time can start again at 0 because the envelope was reset; otherwise this call would lie
    // before the last update.
    envelope.update(1.0f, s, 0);
    envelope.update(1.0f, s, 0.2);
    // A time that is NaN resets the envelope just as unusable settings do, even with a loud
    // signal.
    EXPECT_EQ(envelope.update(1.0f, s, nan), 1);
    EXPECT_EQ(envelope, DuckingEnvelope());

    DuckingSettings processVoice = s;
    processVoice.sourceID = "pid:1:2";
    // The envelope is idle already, so a gain of 1 proves little by itself; the equality below
    // shows that the signal was not taken as a detection.
    EXPECT_EQ(envelope.update(1.0f, processVoice, 1), 1);
    EXPECT_EQ(envelope, DuckingEnvelope());
}

TEST(DuckingEnvelope, AttackHoldAndReleaseSlopes) {
    const DuckingSettings s = active();  // attenuation 0.35, attack 0.25, hold 0.6, release 1.0
    DuckingEnvelope e;
    EXPECT_EQ(e.update(0.5f, s, 0.0), 1);  // first update: no time has passed
    EXPECT_TRUE(e.triggered());
    // The attack is linear: a drop of 1 - 0.35 = 0.65 in 0.25 s. An absent signal is no new
    // detection, so the hold keeps running from time 0.
    EXPECT_NEAR(e.update(std::nullopt, s, 0.1), 1 - 0.1 * 0.65 / 0.25, 1e-9);  // 0.74
    EXPECT_NEAR(e.update(std::nullopt, s, 0.2), 1 - 0.2 * 0.65 / 0.25, 1e-9);
    EXPECT_NEAR(e.update(std::nullopt, s, 0.3), 0.35, 1e-9);  // stops at the attenuation
    EXPECT_NEAR(e.update(std::nullopt, s, 0.6), 0.35, 1e-9);  // exactly the hold: still down
    EXPECT_TRUE(e.triggered());
    // Past the hold, it rises over the release time: the whole way in 1 s, 0.65 per second.
    EXPECT_NEAR(e.update(std::nullopt, s, 0.8), 0.35 + 0.2 * 0.65, 1e-9);
    EXPECT_FALSE(e.triggered());
    // A gap of 5 s moves it as if 0.25 s had passed.
    EXPECT_NEAR(e.update(std::nullopt, s, 5.8), 0.35 + 0.45 * 0.65, 1e-9);
    // These steps last 0.2, 0.25 and 0.25 s, so the cap on long gaps does not shorten them. The
    // released share grows from 0.45 to 0.65, 0.9 and 1.15, and the last is cut off at a gain of
    // 1.
    EXPECT_NEAR(e.update(std::nullopt, s, 6.0), 0.35 + 0.65 * 0.65, 1e-9);
    EXPECT_NEAR(e.update(std::nullopt, s, 6.25), 0.35 + 0.9 * 0.65, 1e-9);
    EXPECT_NEAR(e.update(std::nullopt, s, 6.5), 1, 1e-9);  // stops at 1
    // The time kept is the one passed in, not a sum of capped steps.
    EXPECT_EQ(e.lastTime(), 6.5);
}

TEST(DuckingEnvelope, DetectionsKeepItDownAndTimeNeverRunsBackwards) {
    const DuckingSettings s = active();
    DuckingEnvelope e;
    e.update(1.0f, s, 0);
    // Quarters are exact in binary, so the last detection falls on exactly 3.0 and can be compared
    // with EXPECT_EQ below.
    for (double t = 0.25; t <= 3.0; t += 0.25) e.update(1.0f, s, t);
    EXPECT_NEAR(e.gain(), 0.35, 1e-9);
    // A tick from the past moves nothing, and does not reopen an older hold window.
    EXPECT_NEAR(e.update(std::nullopt, s, 2.0), 0.35, 1e-9);
    EXPECT_EQ(e.lastSignal(), 3.0);
    EXPECT_FALSE(e.triggered());  // now is before the last detection
}

TEST(DuckingEnvelope, SignalMustReachTheThreshold) {
    DuckingSettings s = active();
    s.thresholdDB = -40;
    // -40 dB is an amplitude of 10^(-40/20) = 0.01. Converted to float it can land just under the
    // double, so it is then moved up one step; atThreshold is the smallest float that reaches the
    // threshold, and below is its neighbour.
    const double threshold = std::pow(10.0, -40.0 / 20.0);
    float atThreshold = static_cast<float>(threshold);
    if (static_cast<double>(atThreshold) < threshold) atThreshold = std::nextafter(atThreshold, 1.0f);
    const float below = std::nextafter(atThreshold, 0.0f);

    const auto triggers = [&](std::optional<float> signal) {
        // A new envelope for each signal keeps an earlier detection from leaving triggered() true.
        DuckingEnvelope e;
        e.update(signal, s, 1);
        return e.triggered();
    };
    EXPECT_TRUE(triggers(atThreshold));
    EXPECT_FALSE(triggers(below));
    EXPECT_FALSE(triggers(std::nullopt));
    EXPECT_FALSE(triggers(std::numeric_limits<float>::quiet_NaN()));
    // Infinity is above the threshold but still does not count as a signal.
    EXPECT_FALSE(triggers(std::numeric_limits<float>::infinity()));
}

Json stored(const DuckingSettings& s) { return *parseJson(*encodeJson(s)); }

TEST(DuckingSettings, JsonForm) {
    DuckingSettings s = active();
    s.attack = 0.5;
    const auto text = encodeJson(s);
    ASSERT_TRUE(text);
    const Json j = *parseJson(*text);
    EXPECT_EQ(j.size(), 8u);
    EXPECT_EQ(j["targetGroups"], Json::array({"6F1A2B3C-4D5E-4F60-8172-839405A6B7C8"}));
    EXPECT_EQ(decodeJson<DuckingSettings>(*text), s);

    const auto noVoice = encodeJson(DuckingSettings{});
    EXPECT_FALSE(parseJson(*noVoice)->contains("sourceID"));
    EXPECT_EQ(decodeJson<DuckingSettings>(*noVoice), DuckingSettings{});

    // Decoding takes the stored numbers; the loader cleans them.
    Json loud = j;
    loud["attenuation"] = 7;
    const auto decoded = decodeJson<DuckingSettings>(loud.dump());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->attenuation, 7);
    EXPECT_EQ(decoded->normalized().attenuation, 1);

    // A missing or mistyped field takes its default alone.
    const auto decodedWhole = decodeJson<DuckingSettings>(j.dump());
    ASSERT_TRUE(decodedWhole);
    // sourceID is not in the list: leaving it out is how a missing source is written, so its
    // absence is no loss.
    for (const char* key :
         {"enabled", "targetGroups", "attenuation", "thresholdDB", "attack", "hold", "release"}) {
        Json missing = j;
        missing.erase(key);
        const auto text = missing.dump();
        const auto partly = decodeJsonPartly<DuckingSettings>(text);
        ASSERT_TRUE(partly.value) << key;
        EXPECT_FALSE(partly.whole) << key;
        // Only this key is replaced by its default, so a change to another field would show up
        // too.
        Json expected = j;
        expected[key] = stored(DuckingSettings{})[key];
        EXPECT_EQ(stored(*partly.value), expected) << key;
    }
    // decodeJson() returns a value here despite the bad field; a caller that has to know about the
    // loss needs the whole flag of decodeJsonPartly().
    Json badGroup = j;
    badGroup["targetGroups"] = Json::array({"not-a-uuid"});
    EXPECT_EQ(decodeJson<DuckingSettings>(badGroup.dump())->targetGroups, std::set<Uuid>{});
    Json textHold = j;
    textHold["hold"] = "0.6";
    EXPECT_EQ(decodeJson<DuckingSettings>(textHold.dump())->hold, DuckingSettings::defaultHold);
    EXPECT_EQ(decodeJson<DuckingSettings>(textHold.dump())->release, decodedWhole->release);
}

}  // namespace
}  // namespace tonlark
