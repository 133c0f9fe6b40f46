#include <gtest/gtest.h>

#include "platform/hotkeys/X11KeySyms.h"

namespace tonlark {
namespace {

TEST(X11KeySyms, StoredKeyPositionsNameTheirX11KeySymbols) {
    const struct {
        std::uint32_t keyCode;
        std::optional<std::uint32_t> keySym;
    } cases[] = {
        {0, 'a'},      {2, 'd'},       {11, 'b'},      {29, '0'},       {18, '1'},      {43, ','},
        {49, ' '},     {36, 0xff0d},   {53, 0xff1b},   {51, 0xff08},    {117, 0xffff},  {122, 0xffbe},
        {120, 0xffbf}, {111, 0xffc9},  {123, 0xff51},  {126, 0xff52},   {82, 0xffb0},   {92, 0xffb9},
        {10, std::nullopt},  // the ISO key beside the left Shift has no ANSI position
        {52, std::nullopt},  {200, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(x11KeySym(c.keyCode), c.keySym) << c.keyCode;
}

TEST(X11KeySyms, ChordModifiersBecomeXModifierBits) {
    EXPECT_EQ(x11Modifiers(0x1800), 0x4 | 0x8);  // Control-Option: Control and Mod1
    EXPECT_EQ(x11Modifiers(0x0100), 0x40);       // Command: Mod4
    EXPECT_EQ(x11Modifiers(0x0200), 0x1);        // Shift
    EXPECT_EQ(x11Modifiers(0x1b00), 0x1 | 0x4 | 0x8 | 0x40);
    EXPECT_EQ(x11Modifiers(0x0400), 0);          // not a chord modifier
}

}  // namespace
}  // namespace tonlark
