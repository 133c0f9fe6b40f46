#pragma once

#include <cstdint>

#include "core/Json.h"

namespace tonlark {

// A global hot-key chord: a virtual key code and a modifier mask.
struct ShortcutChord final {
    static constexpr std::uint32_t command = 0x100;
    static constexpr std::uint32_t shift = 0x200;
    static constexpr std::uint32_t option = 0x800;
    static constexpr std::uint32_t control = 0x1000;

    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    friend bool operator==(const ShortcutChord&, const ShortcutChord&) = default;
};

// {"keyCode": n, "modifiers": n}, both non-negative integers below 2^32.
template <>
struct JsonCodec<ShortcutChord> {
    static OrderedJson encode(const ShortcutChord& c) {
        return JsonWriter().field("keyCode", c.keyCode).field("modifiers", c.modifiers).take();
    }
    static ShortcutChord decode(const Json& j) {
        const JsonReader r(j);
        return ShortcutChord{r.required<std::uint32_t>("keyCode"), r.required<std::uint32_t>("modifiers")};
    }
};

}  // namespace tonlark
