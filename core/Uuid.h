#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tonlark {

// A 128-bit universally unique identifier (groups, scenes, devices made by the program).
// Its text is the 36-character form 8-4-4-4-12 of upper-case hexadecimal digits.
class Uuid final {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil identifier (all zero).
    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A new random (version 4) identifier.
    static Uuid random();
    // Parses the 36-character form, digits in either case; anything else gives nothing.
    static std::optional<Uuid> parse(std::string_view text);

    // The 36-character upper-case form, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string text() const;
    const Bytes& bytes() const { return bytes_; }
    bool isNil() const { return bytes_ == Bytes{}; }

    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

}  // namespace tonlark

template <>
struct std::hash<tonlark::Uuid> {
    std::size_t operator()(const tonlark::Uuid& u) const noexcept {
        std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
        for (std::uint8_t b : u.bytes()) {
            h = (h ^ b) * 0x100000001b3ULL;
        }
        return static_cast<std::size_t>(h);
    }
};
