#pragma once

#include <cstdint>

namespace tonlark {

// A four-character code, first character in the highest byte ("lpcm" -> 0x6C70636D). Shared by
// the audio types and the hot-key signature, which meet in the mixer model.
constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

}  // namespace tonlark
