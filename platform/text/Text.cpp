/*
 * Trims, folds, counts, cuts and orders UTF-8 text, leaving the Unicode rules to ICU. Case work
 * converts to ICU's UTF-16 strings, while trimming and grapheme walking stay on the original
 * bytes, so their offsets can slice the input directly. Natural ordering goes through two
 * collators kept per thread, first without and then with case, and ends with the raw bytes. The
 * comparison and the sort key must run through the same stages in the same order, or sorted keys
 * would disagree with direct comparisons.
 */
#include "platform/text/Text.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstring>
#include <memory>

namespace tonlark::text {

namespace {

icu::UnicodeString toUnicode(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::weak_ordering weak(int8_t r) {
    return r < 0   ? std::weak_ordering::less
           : r > 0 ? std::weak_ordering::greater
                   : std::weak_ordering::equivalent;
}

// One collator per thread: ICU collators are not meant to be shared between threads.
icu::Collator* collator(icu::Collator::ECollationStrength strength) {
    struct Collators {
        std::unique_ptr<icu::Collator> secondary, tertiary;
    };
    // Built on a thread's first use and kept until the thread ends, so callers borrow the pointers
    // and must not delete them.
    thread_local Collators collators = [] {
        Collators c;
        UErrorCode status = U_ZERO_ERROR;
        c.secondary.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_SUCCESS(status) && c.secondary) {
            c.secondary->setStrength(icu::Collator::SECONDARY);
            c.secondary->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
            // Cloned after numeric collation is switched on, so both strengths order digit runs by
            // value.
            c.tertiary.reset(c.secondary->clone());
            if (c.tertiary) c.tertiary->setStrength(icu::Collator::TERTIARY);
        }
        // After a failure both pointers are null; callers then skip the collation stages and order
        // by bytes alone.
        if (U_FAILURE(status)) {
            c.secondary.reset();
            c.tertiary.reset();
        }
        return c;
    }();
    return strength == icu::Collator::SECONDARY ? collators.secondary.get() : collators.tertiary.get();
}

// Byte offsets of the grapheme boundaries of `s`, walked until `visit` returns false.
template <class Visit>
void forEachGraphemeBoundary(std::string_view s, Visit&& visit) {
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status) && it) {
        it->setText(ut, status);
        if (U_SUCCESS(status)) {
            // The iterator starts at 0 and next() moves before it reports, so offset 0 is never
            // visited and the last offset is the text's size. Empty text gives no visit at all.
            for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) {
                if (!visit(static_cast<std::size_t>(b))) break;
            }
        }
    }
    utext_close(ut);
}

}  // namespace

bool isWhitespaceOrNewline(char32_t c) {
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) {
        return true;
    }
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::string trimmed(std::string_view s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(p, next, length, c);
        // U8_NEXT sets c negative for an ill-formed sequence. Trimming stops there, which keeps
        // the broken bytes in the result.
        if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
        begin = next;
    }
    int32_t end = length;
    // The backward scan is bounded by begin, so text made only of white space ends with begin
    // equal to end and gives an empty string.
    while (end > begin) {
        int32_t prev = end;
        UChar32 c;
        U8_PREV(p, begin, prev, c);
        if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
        end = prev;
    }
    return std::string(s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::string lowercased(std::string_view s) { return toUtf8(toUnicode(s).toLower(icu::Locale::getRoot())); }

std::weak_ordering compareIgnoringCase(std::string_view a, std::string_view b) {
    // Code point order matters above U+FFFF: by UTF-16 units U+1F600 starts with 0xD83D and would
    // sort before U+FF5E.
    return weak(toUnicode(a).caseCompare(toUnicode(b), U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return compareIgnoringCase(a, b) == 0; }

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    // Folding both sides can change lengths: "ß" folds to "ss", so "STRASSE" is found in "straße".
    // Only the presence of a match is used, never its position.
    const icu::UnicodeString n = toUnicode(needle).foldCase(U_FOLD_CASE_DEFAULT);
    return toUnicode(haystack).foldCase(U_FOLD_CASE_DEFAULT).indexOf(n) >= 0;
}

std::size_t graphemeCount(std::string_view s) {
    std::size_t count = 0;
    forEachGraphemeBoundary(s, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string graphemePrefix(std::string_view s, std::size_t count) {
    std::size_t end = 0, seen = 0;
    // The callback takes a boundary before it checks the count, so zero has to be kept out. For
    // "abc" and a count of 2 it sees 1, then 2, and stops with end at 2.
    if (count > 0) {
        forEachGraphemeBoundary(s, [&](std::size_t boundary) {
            end = boundary;
            return ++seen < count;
        });
    }
    return std::string(s.substr(0, end));
}

std::strong_ordering compareNatural(std::string_view a, std::string_view b) {
    // Letters, accents and numbers decide over the whole text before case is looked at: "a" and
    // "A" tie at the secondary strength and are separated at the tertiary one.
    for (auto strength : {icu::Collator::SECONDARY, icu::Collator::TERTIARY}) {
        if (icu::Collator* c = collator(strength)) {
            UErrorCode status = U_ZERO_ERROR;
            const UCollationResult r =
                c->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                               icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
            if (U_SUCCESS(status) && r != UCOL_EQUAL) {
                return r == UCOL_LESS ? std::strong_ordering::less : std::strong_ordering::greater;
            }
        }
    }
    return a <=> b;
}

std::string naturalSortKey(std::string_view s) {
    // ICU's keys hold no zero byte but their terminator, which ends each part here: a key that
    // is a prefix of another is the smaller one, as it is in ICU's own comparison.
    std::string key;
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    for (auto strength : {icu::Collator::SECONDARY, icu::Collator::TERTIARY}) {
        if (icu::Collator* c = collator(strength)) {
            std::uint8_t buffer[256];
            const int32_t length = c->getSortKey(text, buffer, sizeof buffer);
            if (length <= 0) continue;
            const std::size_t start = key.size();
            key.resize(start + static_cast<std::size_t>(length));
            // getSortKey returns the full length, terminator included, even when the buffer is too
            // small. A key of 300 bytes is therefore not copied from the buffer but written by a
            // second call straight into the space just added.
            if (length <= static_cast<int32_t>(sizeof buffer)) {
                std::memcpy(key.data() + start, buffer, static_cast<std::size_t>(length));
            } else {
                c->getSortKey(text, reinterpret_cast<std::uint8_t*>(key.data() + start), length);
            }
        }
    }
    // The text itself comes last, matching the byte comparison that ends compareNatural, so
    // different texts never share a key.
    key.append(s);
    return key;
}

}  // namespace tonlark::text
