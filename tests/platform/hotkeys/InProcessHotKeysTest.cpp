/*
 * Checks the in-process hot key service in its two halves: chords, registered under a key code
 * plus modifiers, and handlers, which receive the ID of a pressed chord. `press` looks the chord
 * up and passes its ID on, whereas `deliver` starts from an ID and needs no registration. Handlers
 * run newest first until one returns true, and the result tells whether any did.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/hotkeys/InProcessHotKeys.h"

namespace tonlark {
namespace {

constexpr std::uint32_t sig = fourCharCode("Tnlk");

TEST(FourCharCode, FirstCharacterIsTheMostSignificantByte) {
    // The bytes in order are T 0x54, n 0x6E, l 0x6C and k 0x6B.
    EXPECT_EQ(fourCharCode("Tnlk"), 0x546E6C6Bu);
}

TEST(InProcessHotKeys, AChordIsRegisteredExclusively) {
    InProcessHotKeys keys;
    const auto first = keys.registerHotKey(2, 0x1800, {sig, 1});
    ASSERT_EQ(first.status, HotKeyStatus::ok);
    // Zero is kept out of the valid handles.
    EXPECT_NE(first.handle, 0u);
    EXPECT_EQ(keys.registerHotKey(2, 0x1800, {sig, 2}).status, HotKeyStatus::taken);
    // The same key with other modifiers is another chord.
    EXPECT_EQ(keys.registerHotKey(2, 0x0900, {sig, 3}).status, HotKeyStatus::ok);

    keys.unregisterHotKey(first.handle);
    keys.unregisterHotKey(first.handle);  // unknown by now: ignored
    EXPECT_EQ(keys.registerHotKey(2, 0x1800, {sig, 4}).status, HotKeyStatus::ok);
    // The chord now answers with the ID of its latest registration, not with 1 or the refused 2.
    EXPECT_EQ(keys.registeredID(2, 0x1800), (HotKeyID{sig, 4}));
}

TEST(InProcessHotKeys, AChordHeldByAnotherApplicationIsRefusedUntilReleased) {
    InProcessHotKeys keys;
    keys.holdElsewhere(40, 0x100);
    EXPECT_EQ(keys.registerHotKey(40, 0x100, {sig, 2}).status, HotKeyStatus::taken);
    // A refused registration leaves nothing behind that a press could reach.
    EXPECT_FALSE(keys.press(40, 0x100));
    keys.releaseElsewhere(40, 0x100);
    EXPECT_EQ(keys.registerHotKey(40, 0x100, {sig, 2}).status, HotKeyStatus::ok);
}

TEST(InProcessHotKeys, APressIsOfferedToTheNewestHandlerFirstUntilOneTakesIt) {
    InProcessHotKeys keys;
    std::vector<int> calls;
    keys.installHandler([&](const HotKeyID& id) { calls.push_back(1); return id.id == 1; });
    keys.installHandler([&](const HotKeyID& id) { calls.push_back(2); return id.id == 2; });
    keys.registerHotKey(2, 0x1800, {sig, 1});
    keys.registerHotKey(3, 0x1800, {sig, 2});

    EXPECT_TRUE(keys.press(2, 0x1800));
    // The newer handler sees ID 1 first and declines it, so the older one gets its turn.
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
    calls.clear();
    EXPECT_TRUE(keys.press(3, 0x1800));
    EXPECT_EQ(calls, (std::vector<int>{2}));
    calls.clear();
    EXPECT_FALSE(keys.deliver({sig, 9}));
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
    calls.clear();
    EXPECT_FALSE(keys.press(4, 0x1800));  // not registered: nothing is delivered
    EXPECT_TRUE(calls.empty());
}

TEST(InProcessHotKeys, AHandlerRemovedDuringAPressIsNotCalledForIt) {
    InProcessHotKeys keys;
    int older = 0;
    const auto first = keys.installHandler([&](const HotKeyID&) { ++older; return false; });
    // Declared ahead of the lambda, which captures it by reference and reads it only when called,
    // after the assignment has filled it.
    std::optional<HotKeyService::Handle> second;
    second = keys.installHandler([&](const HotKeyID&) {
        // The running handler drops its own entry, so delivery must keep the callable alive and
        // tolerate a list that shrinks under it.
        keys.removeHandler(*second);  // removes itself
        keys.removeHandler(*first);
        return false;
    });
    EXPECT_FALSE(keys.deliver({sig, 1}));
    EXPECT_EQ(older, 0);
    EXPECT_EQ(keys.handlerCount(), 0u);
}

TEST(InProcessHotKeys, NoHandlerIsInstalledWhileHandlersAreUnavailable) {
    InProcessHotKeys keys;
    keys.setHandlersAvailable(false);
    EXPECT_FALSE(keys.installHandler([](const HotKeyID&) { return true; }));
    keys.setHandlersAvailable(true);
    EXPECT_TRUE(keys.installHandler([](const HotKeyID&) { return true; }));
}

}  // namespace
}  // namespace tonlark
