/*
 * Creates, parses and prints identifiers. Parsing accepts what text() prints, so the two
 * round-trip.
 */
#include "core/Uuid.h"

#include <random>

namespace tonlark {

Uuid Uuid::random() {
    // One engine per thread, seeded on that thread's first call, so callers need no lock.
    thread_local std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    Bytes b{};
    for (int half = 0; half < 2; ++half) {
        const std::uint64_t v = engine();
        for (int i = 0; i < 8; ++i) {
            b[static_cast<std::size_t>(half * 8 + i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
    // Keeps the low four bits and fixes the high ones: 0xAB becomes 0x4B.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(b);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // Exactly 36 characters less four dashes leave 32 digits, which fill the 16 bytes, so the byte
    // index cannot run past the array.
    if (text.size() != 36) {
        return std::nullopt;
    }
    Bytes b{};
    std::size_t byte = 0;
    int nibbles = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
            continue;
        }
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        // The high digit comes first: "4B" gives 0x04, then 0x4B.
        b[byte] = static_cast<std::uint8_t>((b[byte] << 4) | v);
        if (++nibbles == 2) {
            nibbles = 0;
            ++byte;
        }
    }
    return Uuid(b);
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Dashes before these bytes land at text positions 8, 13, 18 and 23, where parse() expects
        // them.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[bytes_[i] >> 4];
        out += digits[bytes_[i] & 0x0F];
    }
    return out;
}

}  // namespace tonlark
