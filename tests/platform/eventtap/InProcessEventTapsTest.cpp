/*
 * Exercises the in-process event tap service without a real keyboard. Tests create taps with a
 * mask and a callback, enable them through the returned handle and post events; `post` returns
 * false once a callback swallows the event. Callbacks log into local vectors, which shows both who
 * was called and in which order. Further tests cover forced disabling, the trust prompt counter,
 * failing creation and handle lifetime.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/eventtap/InProcessEventTaps.h"

namespace tonlark {
namespace {

constexpr std::uint64_t systemDefinedMask = eventMaskBit(TapEventType::systemDefined);

TEST(InProcessEventTaps, MediaKeyEventsCarryTheKeyInTheirDataWord) {
    const auto down = InProcessEventTaps::mediaKey(7, true, true);
    ASSERT_TRUE(down.systemDefined);
    EXPECT_EQ(down.type, TapEventType::systemDefined);
    EXPECT_EQ(down.systemDefined->subtype, 8);
    // The key sits above bit 16, the next byte is 0x0A for down or 0x0B for up, and bit 0 marks a
    // repeat: key 7, down, repeating gives 0x00070A01.
    EXPECT_EQ(down.systemDefined->data1, 0x00070A01);
    EXPECT_EQ(InProcessEventTaps::mediaKey(1, false).systemDefined->data1, 0x00010B00);
    EXPECT_EQ(systemDefinedMask, 0x4000u);
}

TEST(InProcessEventTaps, EnabledTapsOfTheEventsKindSeeItNewestFirstAndMaySwallowIt) {
    InProcessEventTaps taps;
    std::vector<int> seen;
    auto older = taps.createTap(systemDefinedMask, [&](const TapEvent&) {
        seen.push_back(1);
        return TapVerdict::pass;
    });
    auto keysOnly = taps.createTap(eventMaskBit(TapEventType::keyDown), [&](const TapEvent&) {
        seen.push_back(2);
        return TapVerdict::swallow;
    });
    auto newer = taps.createTap(systemDefinedMask, [&](const TapEvent& e) {
        seen.push_back(3);
        // Swallows just the hand-built event below. Even key 0 pressed down has data1 0x00000A00,
        // which is not zero and passes.
        return e.systemDefined->data1 == 0 ? TapVerdict::swallow : TapVerdict::pass;
    });
    ASSERT_TRUE(older && keysOnly && newer);

    // Created disabled.
    EXPECT_TRUE(taps.post(InProcessEventTaps::mediaKey(0, true)));
    EXPECT_TRUE(seen.empty());

    older->setEnabled(true);
    keysOnly->setEnabled(true);
    newer->setEnabled(true);
    EXPECT_TRUE(taps.post(InProcessEventTaps::mediaKey(0, true)));
    // 2 is absent although that tap is enabled and would swallow: its mask holds keyDown alone, so
    // it has no say here.
    EXPECT_EQ(seen, (std::vector<int>{3, 1}));
    seen.clear();
    EXPECT_FALSE(taps.post(TapEvent{TapEventType::systemDefined, SystemDefinedEvent{8, 0, 0}}));
    EXPECT_EQ(seen, (std::vector<int>{3}));

    // Destroying the handle takes the tap out of the service, leaving two of three.
    newer.reset();
    EXPECT_EQ(taps.tapCount(), 2u);
}

TEST(InProcessEventTaps, DisablingTellsEachEnabledTapWhy) {
    InProcessEventTaps taps;
    std::vector<TapEventType> told;
    auto tap = taps.createTap(systemDefinedMask, [&](const TapEvent& e) {
        told.push_back(e.type);
        return TapVerdict::pass;
    });
    tap->setEnabled(true);
    taps.disableTaps(TapEventType::tapDisabledByTimeout);
    EXPECT_FALSE(tap->isEnabled());
    // The notice arrives although the tap's mask names systemDefined alone; being told of a
    // disable does not depend on the mask.
    EXPECT_EQ(told, (std::vector<TapEventType>{TapEventType::tapDisabledByTimeout}));
    taps.disableTaps(TapEventType::tapDisabledByUserInput);  // already off: nothing to tell
    EXPECT_EQ(told.size(), 1u);
}

TEST(InProcessEventTaps, TrustPromptsOnlyWhenAskedAndCreationCanFail) {
    InProcessEventTaps taps;
    taps.setTrusted(false);
    EXPECT_FALSE(taps.isProcessTrusted(false));
    EXPECT_EQ(taps.promptCount(), 0);
    EXPECT_FALSE(taps.isProcessTrusted(true));
    EXPECT_EQ(taps.promptCount(), 1);
    taps.setTrusted(true);
    EXPECT_TRUE(taps.isProcessTrusted(true));
    // Asking for a prompt while already trusted must not raise the count.
    EXPECT_EQ(taps.promptCount(), 1);

    taps.setCreationFails(true);
    EXPECT_EQ(taps.createTap(systemDefinedMask, [](const TapEvent&) { return TapVerdict::pass; }), nullptr);
}

TEST(InProcessEventTaps, ATapMayOutliveTheService) {
    auto taps = std::make_unique<InProcessEventTaps>();
    auto tap = taps->createTap(systemDefinedMask, [](const TapEvent&) { return TapVerdict::pass; });
    taps.reset();
    // The handle must cope with a service that is gone, both when enabled and when destroyed.
    tap->setEnabled(true);
    tap.reset();
}

}  // namespace
}  // namespace tonlark
