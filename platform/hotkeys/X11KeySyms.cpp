#include "platform/hotkeys/X11KeySyms.h"

#include <utility>

namespace tonlark {

namespace {

constexpr std::uint32_t f(int n) { return 0xffbeu + std::uint32_t(n - 1); }  // XK_F1 ...

constexpr std::pair<std::uint32_t, std::uint32_t> table[] = {
    {0, 'a'},      {1, 's'},      {2, 'd'},      {3, 'f'},      {4, 'h'},      {5, 'g'},      {6, 'z'},
    {7, 'x'},      {8, 'c'},      {9, 'v'},      {11, 'b'},     {12, 'q'},     {13, 'w'},     {14, 'e'},
    {15, 'r'},     {16, 'y'},     {17, 't'},     {18, '1'},     {19, '2'},     {20, '3'},     {21, '4'},
    {22, '6'},     {23, '5'},     {24, '='},     {25, '9'},     {26, '7'},     {27, '-'},     {28, '8'},
    {29, '0'},     {30, ']'},     {31, 'o'},     {32, 'u'},     {33, '['},     {34, 'i'},     {35, 'p'},
    {36, 0xff0d},  // Return
    {37, 'l'},     {38, 'j'},     {39, '\''},    {40, 'k'},     {41, ';'},     {42, '\\'},    {43, ','},
    {44, '/'},     {45, 'n'},     {46, 'm'},     {47, '.'},
    {48, 0xff09},  // Tab
    {49, ' '},     {50, '`'},
    {51, 0xff08},  // BackSpace (the Delete key above Return)
    {53, 0xff1b},  // Escape
    {64, f(17)},   {65, 0xffae},  // KP_Decimal
    {67, 0xffaa},                 // KP_Multiply
    {69, 0xffab},                 // KP_Add
    {71, 0xff0b},                 // Clear
    {75, 0xffaf},                 // KP_Divide
    {76, 0xff8d},                 // KP_Enter
    {78, 0xffad},                 // KP_Subtract
    {79, f(18)},   {80, f(19)},
    {81, 0xffbd},  // KP_Equal
    {82, 0xffb0},  {83, 0xffb1},  {84, 0xffb2},  {85, 0xffb3},  {86, 0xffb4},  {87, 0xffb5},  {88, 0xffb6},
    {89, 0xffb7},  {90, f(20)},   {91, 0xffb8},  {92, 0xffb9},
    {96, f(5)},    {97, f(6)},    {98, f(7)},    {99, f(3)},    {100, f(8)},   {101, f(9)},   {103, f(11)},
    {105, f(13)},  {106, f(16)},  {107, f(14)},  {109, f(10)},  {111, f(12)},  {113, f(15)},
    {114, 0xff63},  // Help: Insert on these keyboards
    {115, 0xff50},  // Home
    {116, 0xff55},  // Prior (Page Up)
    {117, 0xffff},  // Delete (forward)
    {118, f(4)},
    {119, 0xff57},  // End
    {120, f(2)},
    {121, 0xff56},  // Next (Page Down)
    {122, f(1)},
    {123, 0xff51},  // Left
    {124, 0xff53},  // Right
    {125, 0xff54},  // Down
    {126, 0xff52},  // Up
};

}  // namespace

std::optional<std::uint32_t> x11KeySym(std::uint32_t virtualKeyCode) {
    for (const auto& [code, sym] : table) {
        if (code == virtualKeyCode) return sym;
    }
    return std::nullopt;
}

std::uint16_t x11Modifiers(std::uint32_t chordModifiers) {
    // The chord's bits: Command 0x100, Shift 0x200, Option 0x800, Control 0x1000.
    std::uint16_t mask = 0;
    if (chordModifiers & 0x200) mask |= 1u << 0;   // ShiftMask
    if (chordModifiers & 0x1000) mask |= 1u << 2;  // ControlMask
    if (chordModifiers & 0x800) mask |= 1u << 3;   // Mod1Mask
    if (chordModifiers & 0x100) mask |= 1u << 6;   // Mod4Mask
    return mask;
}

}  // namespace tonlark
