#pragma once

#include <cstdint>
#include <optional>

namespace tonlark {

// The stored chords keep the virtual key codes and modifier bits of ShortcutChord (the key
// positions of an ANSI keyboard: 0 is A, 2 is D, 49 the space bar, 122 F1). An X display names
// keys by key symbols instead; this is the one table between the two.
std::optional<std::uint32_t> x11KeySym(std::uint32_t virtualKeyCode);

// The X modifier mask of a chord's modifiers: Shift, Control, Option as Mod1 (Alt) and Command
// as Mod4 (Super).
std::uint16_t x11Modifiers(std::uint32_t chordModifiers);

}  // namespace tonlark
