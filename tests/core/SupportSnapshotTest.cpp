/*
 * Checks the support report: its keys, their order and layout, and what comes out when a value
 * cannot be encoded. The tests fill a snapshot, call reportText, and parse or decode the text
 * again, which holds writer and reader to the same form.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/SupportSnapshot.h"

namespace tonlark {
namespace {

TEST(SupportSnapshot, FreshReportHasSixteenSortedKeysAndNoOptionals) {
    const SupportSnapshot s("1.4.2", "Debian GNU/Linux 12", "x86_64");
    const std::string text = s.reportText();
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json.size(), 16u);
    EXPECT_FALSE(json.contains("outputSampleRate"));
    EXPECT_FALSE(json.contains("recoveryKind"));
    EXPECT_FALSE(json.contains("audioErrorCode"));
    EXPECT_EQ(json["reportVersion"], 1);
    EXPECT_NE(text.find("\"Debian GNU/Linux 12\""), std::string::npos);     // slash not escaped
    EXPECT_NE(text.find("\n  \"activeControlCount\""), std::string::npos);  // pretty-printed
    // The order is checked in the text itself, because the parsed object sorts its keys and would
    // hide a wrong order.
    EXPECT_LT(text.find("\"activeControlCount\""), text.find("\"appVersion\""));
    EXPECT_LT(text.find("\"shortcutRegistered\""), text.find("\"visibleSourceCount\""));
}

TEST(SupportSnapshot, OptionalsAppearWhenSetAndRoundTrip) {
    SupportSnapshot s("2.0", "os", "arm64");
    s.recoveryKind = RecoveryKind::restartRequired;
    s.audioErrorCode = -50;
    s.outputSampleRate = 48000;
    s.visibleSourceCount = 3;
    const auto json = nlohmann::json::parse(s.reportText());
    // The sixteen fixed keys plus the three optionals set above; visibleSourceCount is one of the
    // sixteen.
    EXPECT_EQ(json.size(), 19u);
    EXPECT_EQ(json["recoveryKind"], "restartRequired");
    EXPECT_TRUE(json["audioErrorCode"].is_number_integer());
    EXPECT_EQ(json["audioErrorCode"], -50);
    EXPECT_EQ(decodeJson<SupportSnapshot>(s.reportText()), s);

    // JSON has no NaN, so the whole report gives way to a fixed sentence.
    s.outputSampleRate = std::nan("");
    EXPECT_EQ(s.reportText(), "Diagnostic report unavailable.");
}

TEST(RecoveryKind, DecodesOnlyExactRawValues) {
    EXPECT_EQ(decodeJson<RecoveryKind>("\"interrupted\""), RecoveryKind::interrupted);
    EXPECT_FALSE(decodeJson<RecoveryKind>("\"Interrupted\""));
    for (const auto& [kind, raw] : JsonEnum<RecoveryKind>::cases) {
        EXPECT_EQ(fromRawValue<RecoveryKind>(raw), kind);
        EXPECT_EQ(rawValue(kind), raw);
    }
}

}  // namespace
}  // namespace tonlark
