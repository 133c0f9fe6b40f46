#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

// Unicode text helpers for names and labels. All text is UTF-8 in and out; a byte sequence
// that is not valid UTF-8 counts as U+FFFD where a character has to be looked at, and is
// otherwise passed through unchanged. Every function is safe to call from any thread.
namespace tonlark::text {

// True for white space and line breaks: the space separators (category Zs), tab, U+000A to
// U+000D, U+0085, U+2028 and U+2029.
bool isWhitespaceOrNewline(char32_t c);

// The text without white space and line breaks at either end; inner ones stay.
std::string trimmed(std::string_view s);

// The text in lower case by the full, language-independent case mapping ("Straße" stays,
// "ÀB" becomes "àb").
std::string lowercased(std::string_view s);

// Compares by case-folded code points: "abc" and "ABC" are equal, "a" < "B".
std::weak_ordering compareIgnoringCase(std::string_view a, std::string_view b);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// True when `needle` occurs in `haystack` ignoring case; an empty needle occurs everywhere.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);

// The number of user-perceived characters (extended grapheme clusters): "é" written as e and a
// combining accent is one, a flag is one.
std::size_t graphemeCount(std::string_view s);
// The first `count` user-perceived characters (all of the text when it has fewer); never cuts
// a character in two.
std::string graphemePrefix(std::string_view s, std::size_t count);

// The order in which names are listed: ignores case, compares runs of digits by their numeric
// value ("Track 2" < "Track 10"), and is accent-sensitive. Names equal under those rules are
// ordered by case and then by their bytes, so the order is total and only identical texts
// compare equal.
std::strong_ordering compareNatural(std::string_view a, std::string_view b);
// A key of that order, for texts that are compared often: keys compare (as byte strings) the
// way compareNatural compares their texts.
std::string naturalSortKey(std::string_view s);

}  // namespace tonlark::text
