#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The program's one reading of UTF-8: well formed means no overlong forms, no surrogates and
// nothing above U+10FFFF. Standard library only; any thread.
namespace tonlark::utf8 {

// The code point at the front of the text and its length in bytes; nothing when the front is
// not a well-formed sequence (then `length` is the length of its maximal invalid part, at
// least 1, or 0 for empty text).
std::optional<char32_t> decodeFront(std::string_view text, std::size_t& length);

bool isValid(std::string_view text);

// The text with each maximal invalid part replaced by U+FFFD.
std::string replacingInvalid(std::string_view text);

}  // namespace tonlark::utf8
