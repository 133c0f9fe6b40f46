#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonlark {

// Standard base64 (RFC 4648 alphabet, with '=' padding).
std::string base64Encode(const std::vector<std::uint8_t>& bytes);
// Decodes padded or unpadded standard base64; any other character (also white space) fails.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace tonlark
