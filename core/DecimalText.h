#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tonlark {

// Reads a whole text as a base-10 integer: an optional "+" or "-" followed by digits, within
// 64 bits. Anything else (empty text, spaces, a second sign, overflow) gives nothing.
inline std::optional<std::int64_t> parseDecimalInt64(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') return std::nullopt;
    }
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace tonlark
