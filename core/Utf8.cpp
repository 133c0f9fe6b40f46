/*
 * Decodes UTF-8 one sequence at a time. Validation and repair both loop over decodeFront and cut
 * off the length it reports, which is at least 1 for non-empty text, so the loops always end.
 */
#include "core/Utf8.h"

namespace tonlark::utf8 {

std::optional<char32_t> decodeFront(std::string_view text, std::size_t& length) {
    length = 0;
    if (text.empty()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    length = 1;
    if (lead < 0x80) return lead;
    std::size_t size = 0;
    // Just the second byte has a narrowed range; later ones take 0x80 to 0xBF.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3, value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4, value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < size; ++i) {
        if (i >= text.size()) return std::nullopt;
        const unsigned char c = byte(i);
        const bool fits = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
        if (!fits) return std::nullopt;
        // Each further byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (c & 0x3F);
        // Grows only once a byte is accepted: E2 82 41 fails with length 2, so the 41 is read next
        // as "A".
        length = i + 1;
    }
    return value;
}

bool isValid(std::string_view text) {
    while (!text.empty()) {
        std::size_t length = 0;
        if (!decodeFront(text, length)) return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string replacingInvalid(std::string_view text) {
    std::string out;
    // A guess only: one bad byte becomes three, so the result can outgrow it.
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t length = 0;
        if (decodeFront(text, length))
            out.append(text.substr(0, length));
        else
            out += "\xEF\xBF\xBD";
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace tonlark::utf8
