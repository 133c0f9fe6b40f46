/*
 * Checks the helpers that trim, compare, count, cut and order UTF-8 text, mostly with literals
 * whose expected results are written beside them. The tests share no state. The natural-order test
 * fixes the expected order by hand, and the sort-key test then takes compareNatural as its
 * reference, so a wrong order shows up in the first and a key that disagrees with it in the
 * second. The last test repeats some of the calls from four threads at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/text/Text.h"

namespace tonlark::text {
namespace {

TEST(Text, TrimsWhiteSpaceAndLineBreaksAtBothEndsOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  Music \n", "Music"},
        {"\t\r\nA  B\u2028", "A  B"},
        {"\u00a0\u3000Name\u0085", "Name"},  // no-break and ideographic spaces, next line
        {"\u200bName", "\u200bName"},        // a zero-width space is not white space
        {"   ", ""},
        {"", ""},
        {"\xff  ", "\xff"},  // bytes that are not UTF-8 pass through
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmed(c.in), c.out) << c.in;
    }
}

TEST(Text, ComparesIgnoringCaseAcrossScripts) {
    EXPECT_TRUE(equalsIgnoringCase("Focus", "fOCUS"));
    EXPECT_TRUE(equalsIgnoringCase("\u00c9COUTE", "\u00e9coute"));
    // The sharp s folds to "ss", so a word of six letters equals one of seven; lowering letter by
    // letter would not match them.
    EXPECT_TRUE(equalsIgnoringCase("Stra\u00dfe", "STRASSE"));  // full case folding
    EXPECT_FALSE(equalsIgnoringCase("Focus", "Focus "));
    // By bytes 'B' (0x42) comes before 'a' (0x61), so this result and the next need the case to be
    // folded first.
    EXPECT_EQ(compareIgnoringCase("a", "B"), std::weak_ordering::less);
    EXPECT_EQ(compareIgnoringCase("Zeta", "alpha"), std::weak_ordering::greater);
    EXPECT_EQ(lowercased("\u00c0B Games"), "\u00e0b games");
    EXPECT_TRUE(containsIgnoringCase("Google Chrome", "CHROME"));
    EXPECT_TRUE(containsIgnoringCase("x", ""));
    EXPECT_FALSE(containsIgnoringCase("Chrome", "Safari"));
}

TEST(Text, CountsAndCutsUserPerceivedCharacters) {
    const std::string combining = "e\u0301";                                  // e + combining acute
    const std::string flag = "\U0001F1E9\U0001F1EA";                          // a regional-indicator pair
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // joined emoji
    // Five perceived characters made of 1 + 2 + 2 + 5 + 1 = 11 code points, so counting code
    // points or bytes fails below.
    const std::string s = "A" + combining + flag + family + "z";
    EXPECT_EQ(graphemeCount(s), 5u);
    EXPECT_EQ(graphemeCount(""), 0u);
    EXPECT_EQ(graphemePrefix(s, 0), "");
    EXPECT_EQ(graphemePrefix(s, 2), "A" + combining);
    EXPECT_EQ(graphemePrefix(s, 4), "A" + combining + flag + family);
    EXPECT_EQ(graphemePrefix(s, 99), s);
    // CR LF is one grapheme, so a prefix of one keeps both bytes.
    EXPECT_EQ(graphemePrefix("\r\nx", 1), "\r\n");
}

TEST(Text, NaturalOrderIgnoresCaseAndComparesNumbers) {
    std::vector<std::string> names = {"track 10", "Track 2",       "alpha", "Beta",
                                      "track 1",  "\u00e9t\u00e9", "ete"};
    std::sort(names.begin(), names.end(),
              [](const auto& a, const auto& b) { return compareNatural(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "ete", "\u00e9t\u00e9", "track 1", "Track 2",
                                               "track 10"}));
    // Lower case goes first, against byte order. The tie-break gives texts that differ only in
    // case a fixed order when sorted.
    EXPECT_EQ(compareNatural("app", "App"), std::strong_ordering::less);  // ties broken by case
    EXPECT_EQ(compareNatural("App", "App"), std::strong_ordering::equal);
}

TEST(Text, NaturalSortKeysCompareAsTheirTexts) {
    const std::vector<std::string> names = {"track 10", "Track 2", "alpha",  "Beta", "track 1", "\u00e9t\u00e9",
                                            "ete",      "App",     "app",    "",     "a",       "a 2",
                                            "a 02",     "A\u0301", "\xff\xfe", "Zo\u00eb 9", std::string(300, 'x')};
    // Pairs each name with each, itself included, so equality and both directions are covered. The
    // list mixes in an empty text, a leading zero, invalid UTF-8 and a long text.
    for (const auto& a : names) {
        for (const auto& b : names) {
            const auto keys = naturalSortKey(a) <=> naturalSortKey(b);
            EXPECT_EQ(keys, compareNatural(a, b)) << a << " / " << b;
        }
    }
}

TEST(Text, HelpersAreUsableFromSeveralThreads) {
    std::vector<std::thread> threads;
    // Not a vector of bool, which packs its elements into shared words: threads writing
    // neighbouring elements would race.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &ok] {
            bool good = true;
            for (int i = 0; i < 200; ++i) {
                // At i = 9 this compares "Item 9" with "item 10", where the number has to decide
                // before the letter case does.
                good &= compareNatural("Item " + std::to_string(i), "item " + std::to_string(i + 1)) < 0;
                good &= graphemeCount("ab\u0301") == 2;
                good &= equalsIgnoringCase("MiXeR", "mixer");
            }
            ok[static_cast<std::size_t>(t)] = good;
        });
    }
    // Joining comes before the read of ok, which the threads write without a lock.
    for (auto& th : threads) th.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));
}

}  // namespace
}  // namespace tonlark::text
