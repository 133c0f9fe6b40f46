/*
 * Checks the conversions of ShortcutKeys without a window: chord to keycaps, key press to chord,
 * and chord to picker position or QML value and back. A chord is a key code with a mask of
 * modifiers, in which 0x1000 is Ctrl, 0x0800 Alt, 0x0200 Shift and 0x0100 Super. The absence of a
 * chord is nullopt in C++ and null in a QVariant.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ui/settings/ShortcutKeys.h"

namespace tonlark {
namespace {

QStringList caps(std::uint32_t key, std::uint32_t modifiers) { return ShortcutKeys::keycaps({key, modifiers}); }

TEST(ShortcutKeys, KeycapsNameTheModifiersInOrderThenTheKey) {
    // The masks are sums: 0x1A00 is 0x1000 + 0x0800 + 0x0200, hence "Ctrl Alt Shift". A mask of 0
    // leaves the key's cap alone.
    const struct {
        std::uint32_t key, modifiers;
        const char* expected;
    } cases[] = {
        {2, 0x1800, "Ctrl Alt D"},
        {0, 0x1A00, "Ctrl Alt Shift A"},
        {0, 0x0300, "Shift Super A"},  // Super comes after Shift, never before
        {29, 0x0100, "Super 0"},
        {2, 0x0100 | 0x0004 | 0x10000, "Super D"},  // bits that are no modifier show nothing
        {49, 0x1000, "Ctrl Space"},                 // keys beyond the picker's: named by their key symbol
        {122, 0x0800, "Alt F1"},
        {36, 0x1000, "Ctrl Return"},
        {27, 0x1000, "Ctrl -"},
        {87, 0x1000, "Ctrl KP 5"},
        {10, 0x1000, "Ctrl ?"},  // a code our key table lacks
        {500, 0, "?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(caps(c.key, c.modifiers).join(u' '), QString::fromLatin1(c.expected)) << c.expected;
    }
}

TEST(ShortcutKeys, TheKeyPickerListsLettersThenDigitsAndEachLabelMatchesItsKeycap) {
    const auto& keys = ShortcutKeys::keys();
    // Asserted, because the reads at positions 25 and 26 below need a list of that length.
    ASSERT_EQ(keys.size(), 36u);
    EXPECT_STREQ(keys.front().label, "A");
    EXPECT_STREQ(keys[25].label, "Z");
    EXPECT_STREQ(keys[26].label, "1");
    // The digits run as on a keyboard, from 1 to 9 and then 0, so 0 is last, at position 35.
    EXPECT_STREQ(keys.back().label, "0");
    for (const auto& k : keys) EXPECT_EQ(ShortcutKeys::keyName(k.keyCode), QString::fromLatin1(k.label));
}

TEST(ShortcutKeys, AKeyPressMakesAChordOnlyWithCtrlAltOrSuperAndAKeyOfTheTable) {
    using M = Qt::KeyboardModifier;
    // Shift changes the key that Qt reports, so "!" must lead back to the key of 1, code 18. The
    // keypad flag tells the keypad's 5, code 87, from the 5 in the digit row. Shift alone is not
    // enough for a chord, since Shift+D is ordinary typing.
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<ShortcutChord> expected;
    } cases[] = {
        {"Ctrl+Alt+D", Qt::Key_D, M::ControlModifier | M::AltModifier, ShortcutChord{2, 0x1800}},
        {"Ctrl+Shift+1 arrives as !", Qt::Key_Exclam, M::ControlModifier | M::ShiftModifier, ShortcutChord{18, 0x1200}},
        {"Super+F5", Qt::Key_F5, M::MetaModifier, ShortcutChord{96, 0x0100}},
        {"Ctrl+Space", Qt::Key_Space, M::ControlModifier, ShortcutChord{49, 0x1000}},
        {"Ctrl+keypad 5", Qt::Key_5, M::ControlModifier | M::KeypadModifier, ShortcutChord{87, 0x1000}},
        {"D alone", Qt::Key_D, {}, std::nullopt},
        {"Shift+D", Qt::Key_D, M::ShiftModifier, std::nullopt},
        {"Ctrl held alone", Qt::Key_Control, M::ControlModifier, std::nullopt},
        {"Ctrl+Print (not in the table)", Qt::Key_Print, M::ControlModifier, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortcutKeys::chordForKeyPress(c.key, c.modifiers), c.expected) << c.name;
    }
}

TEST(ShortcutKeys, PickerPositionsAndChordValues) {
    // Made directly and not by a QML engine, so the test owns the object and deletes it at the
    // end.
    ShortcutKeys& keys = *ShortcutKeys::create(nullptr, nullptr);
    const QVariant ctrlAltD = ShortcutKeys::toValue(ShortcutChord{2, 0x1800});
    // Positions count from 0 at A, so D is 3.
    EXPECT_EQ(keys.keyIndex(ctrlAltD), 3);
    EXPECT_EQ(keys.modifierIndex(ctrlAltD), 0);
    // A mask that is none of the four choices, and a key beyond the picker's, select nothing.
    EXPECT_EQ(keys.modifierIndex(ShortcutKeys::toValue(ShortcutChord{2, 0x0100})), -1);
    // Key 49 is Space, which can be a chord's key but isn't among the picker's 36.
    EXPECT_EQ(keys.keyIndex(ShortcutKeys::toValue(ShortcutChord{49, 0x1800})), -1);
    EXPECT_EQ(keys.keyIndex(QVariant::fromValue(nullptr)), -1);
    // Choosing a key keeps the modifiers and the other way round.
    EXPECT_EQ(ShortcutKeys::fromValue(keys.withKey(ctrlAltD, 40)), (ShortcutChord{40, 0x1800}));
    // 0x0300 is Super plus Shift; the key stays 2.
    EXPECT_EQ(ShortcutKeys::fromValue(keys.withModifiers(ctrlAltD, 0x0300)), (ShortcutChord{2, 0x0300}));
    EXPECT_EQ(ShortcutKeys::fromValue(QVariant::fromValue(nullptr)), std::nullopt);
    // A negative code gives no chord instead of wrapping round to a huge unsigned key code.
    EXPECT_EQ(ShortcutKeys::fromValue(QVariantMap{{QStringLiteral("keyCode"), -1}, {QStringLiteral("modifiers"), 0}}),
              std::nullopt);
    EXPECT_EQ(ShortcutKeys::fromValue(keys.proposedChord()), (ShortcutChord{2, 0x1800}));
    delete &keys;
}

}  // namespace
}  // namespace tonlark
