/*
 * Checks how a process report in launchctl's layout is turned into two coalition IDs and their
 * owner. parse() wants a first line with the given pid, then a resource and a jetsam section that
 * name the same acceptable owner; fromOutput() also enforces a size limit and valid UTF-8. The
 * helpers block() and report() build good text, and the tests swap in a damaged piece so that a
 * refusal can be traced to it.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/LaunchCoalition.h"

namespace tonlark {
namespace {

// The extra text goes before the closing brace, so a repeated property, such as a second ID, lands
// inside the section.
std::string block(const std::string& kind, const std::string& id, const std::string& owner,
                  const std::string& extra = "") {
    return "\t" + kind + " coalition = {\n\t\tID = " + id + "\n\t\ttype = " + kind +
           "\n\t\tstate = active\n\t\tname = " + owner + "\n\t\tbundle ID = " + owner + "\n" + extra +
           "\t}\n";
}

// A report in launchctl's layout, with the properties the parser skips around the two blocks.
std::string report(int pid = 812, const std::string& owner = "com.kagi.orion",
                   const std::string& resource = "", const std::string& jetsam = "") {
    // An empty resource or jetsam argument selects a good block, so an empty string cannot be used
    // to leave one out.
    return "pid/" + std::to_string(pid) + " = {\n\tactive count = 1\n\tpath = /Applications/Orion.app\n\n" +
           (resource.empty() ? block("resource", "4411", owner) : resource) + "   \n" +
           (jetsam.empty() ? block("jetsam", "4412", owner) : jetsam) +
           "\tenvironment = {\n\t\tHOME = /x\n\t}\n}\n";
}

TEST(LaunchCoalition, ParsesBothCoalitionsOfTheOwner) {
    const auto coalition = LaunchCoalition::parse(report(), 812, "com.kagi.orion");
    ASSERT_TRUE(coalition);
    EXPECT_EQ(*coalition, (LaunchCoalition{"4411", "4412", "com.kagi.orion"}));
}

TEST(LaunchCoalition, FirstLineNamesTheProcess) {
    EXPECT_TRUE(LaunchCoalition::parse(report(812), 812, "com.kagi.orion"));
    // The whole number counts: 81 is the beginning of 812 and is still refused.
    EXPECT_FALSE(LaunchCoalition::parse(report(812), 81, "com.kagi.orion"));
    EXPECT_TRUE(LaunchCoalition::parse(" \t " + report(812), 812, "com.kagi.orion"));
    EXPECT_TRUE(LaunchCoalition::parse("\n\n" + report(812), 812, "com.kagi.orion"));
    EXPECT_TRUE(LaunchCoalition::parse(report(-3), -3, "com.kagi.orion"));
    EXPECT_FALSE(LaunchCoalition::parse("", 812, "com.kagi.orion"));
    EXPECT_FALSE(LaunchCoalition::parse("pid/812 = {}\n", 812, "com.kagi.orion"));
}

TEST(LaunchCoalition, RefusesOwnAndHelperOwners) {
    // The report and the caller name the same owner here, so the refusal comes from the owner
    // itself and not from a mismatch.
    for (const char* owner : {"", "com.brantel.Tonlark", "com.tonlark.Tonlark", "com.apple.WebKit.GPU"}) {
        EXPECT_FALSE(LaunchCoalition::parse(report(812, owner), 812, owner)) << owner;
    }
}

TEST(LaunchCoalition, OwnerMustMatchUnlessAutomationBuild) {
    EXPECT_FALSE(LaunchCoalition::parse(report(812, "com.kagi.orion"), 812, "com.apple.Safari"));
    // A mismatch is accepted for this pair: Playwright's build may be owned by com.apple.WebKit.
    // The result carries the owner from the report, not the one asked for.
    const auto automation =
        LaunchCoalition::parse(report(812, "com.apple.WebKit"), 812, "org.webkit.Playwright");
    ASSERT_TRUE(automation);
    EXPECT_EQ(automation->owner, "com.apple.WebKit");
    // The two blocks must name the same owner.
    EXPECT_FALSE(LaunchCoalition::parse(
        report(812, "x", block("resource", "1", "com.kagi.orion"), block("jetsam", "2", "com.other")), 812,
        "com.kagi.orion"));
}

TEST(LaunchCoalition, MalformedSectionsFail) {
    const std::string orion = "com.kagi.orion";
    struct Case {
        const char* what;
        std::string resource;
    };
    // The defect is in the resource section, while report() adds a good jetsam section. The
    // missing indentation of the handwritten sections is no defect. The ID that is too large is
    // one above the maximum of a signed 64-bit integer, and a repeated header fails even when both
    // sections are identical.
    const Case cases[] = {
        {"two bundle IDs", block("resource", "4411", orion, "\t\tbundle ID = com.other\n")},
        {"empty bundle ID",
         "resource coalition = {\nID = 1\ntype = resource\nstate = active\nbundle ID = \n}\n"},
        {"no bundle ID", "resource coalition = {\nID = 1\ntype = resource\nstate = active\n}\n"},
        {"two types", block("resource", "4411", orion, "\t\ttype = jetsam\n")},
        {"wrong type",
         "resource coalition = {\nID = 1\ntype = jetsam\nstate = active\nbundle ID = " + orion + "\n}\n"},
        {"no type", "resource coalition = {\nID = 1\nstate = active\nbundle ID = " + orion + "\n}\n"},
        {"inactive",
         "resource coalition = {\nID = 1\ntype = resource\nstate = inactive\nbundle ID = " + orion + "\n}\n"},
        {"ID 0", block("resource", "0", orion)},
        {"ID -0", block("resource", "-0", orion)},
        {"ID abc", block("resource", "abc", orion)},
        {"ID too large", block("resource", "9223372036854775808", orion)},
        {"two IDs", block("resource", "4411", orion, "\t\tID = 4413\n")},
        // A nested block closes the section early, leaving the bundle ID outside it.
        {"nested block",
         "resource coalition = {\nID = 1\ntype = resource\nstate = active\nlimits = {\n}\nbundle ID = " +
             orion + "\n}\n"},
        {"two headers", block("resource", "4411", orion) + block("resource", "4411", orion)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(LaunchCoalition::parse(report(812, orion, c.resource), 812, orion)) << c.what;
    }
    // The ID keeps its written form.
    const auto signedID =
        LaunchCoalition::parse(report(812, orion, block("resource", "+17", orion)), 812, orion);
    ASSERT_TRUE(signedID);
    EXPECT_EQ(signedID->resource, "+17");
}

TEST(LaunchCoalition, SectionSkipsUnknownLinesAndTrimsOnlyHorizontalSpace) {
    const std::vector<std::string_view> lines = {
        "jetsam coalition = {", "name = x",          "ID = 9", "type = jetsam",
        "state = active",       "bundle ID = com.x", "}"};
    // The name line is not part of the result and does no harm.
    EXPECT_EQ(LaunchCoalition::section("jetsam", lines), (LaunchCoalition::Section{"9", "com.x"}));
    EXPECT_EQ(LaunchCoalition::section("resource", lines), std::nullopt);
    // Without its last line the section has no closing brace, so text that breaks off midway does
    // not count as a section.
    const std::vector<std::string_view> unclosed(lines.begin(), lines.end() - 1);
    EXPECT_EQ(LaunchCoalition::section("jetsam", unclosed), std::nullopt);

    // No-break and ideographic spaces are trimmed; a carriage return is not white space here.
    const std::string spaced =
        "\xC2\xA0pid/5 = {\xE3\x80\x80\n" + block("resource", "1", "com.x") + block("jetsam", "2", "com.x");
    EXPECT_TRUE(LaunchCoalition::parse(spaced, 5, "com.x"));
    // The carriage return stays behind the brace, so the first line no longer has the expected
    // form.
    EXPECT_FALSE(LaunchCoalition::parse(
        "pid/5 = {\r\n" + block("resource", "1", "com.x") + block("jetsam", "2", "com.x"), 5, "com.x"));
}

TEST(LaunchCoalition, OutputSizeLimitAndEncoding) {
    const std::string base = report();
    // Trailing blanks change the length but not the content, so the limit alone decides. The size
    // must not be below base.size(), or the unsigned subtraction wraps around to a huge count.
    auto padded = [&](std::size_t size) { return base + std::string(size - base.size(), ' '); };
    // The limit itself is already too much: 262143 bytes pass and 262144 do not.
    EXPECT_TRUE(LaunchCoalition::fromOutput(padded(LaunchCoalition::outputLimit - 1), 812, "com.kagi.orion"));
    EXPECT_FALSE(LaunchCoalition::fromOutput(padded(LaunchCoalition::outputLimit), 812, "com.kagi.orion"));
    EXPECT_EQ(LaunchCoalition::outputLimit, 262144u);

    EXPECT_TRUE(LaunchCoalition::fromOutput(base + "\tname = Caf\xC3\xA9\n", 812, "com.kagi.orion"));
    // In turn: a lead byte without its continuation, an overlong form, a surrogate, a code point
    // above U+10FFFF and a byte that UTF-8 does not use. Each spoils the whole output although it
    // follows two good sections.
    for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
        EXPECT_FALSE(LaunchCoalition::fromOutput(base + bad, 812, "com.kagi.orion")) << bad;
    }
}

}  // namespace
}  // namespace tonlark
