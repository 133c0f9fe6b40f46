#include <gtest/gtest.h>

#include "platform/eventtap/InProcessEventTaps.h"
#include "platform/eventtap/X11EventTaps.h"

namespace tonlark {
namespace {

// The X display's media keys reach the tap as the same events the keyboard's media keys make.
TEST(X11EventTaps, MediaKeysBecomeTheSystemDefinedEventsOfTheirKeys) {
    for (int key : {0, 1, 7}) {
        for (bool down : {true, false}) {
            for (bool repeat : {false, true}) {
                if (!down && repeat) continue;
                EXPECT_EQ(X11EventTaps::mediaKeyEvent(key, down, repeat).systemDefined,
                          InProcessEventTaps::mediaKey(key, down, repeat).systemDefined)
                    << key << down << repeat;
            }
        }
    }
    EXPECT_EQ(X11EventTaps::mediaKeyEvent(1, true, false).type, TapEventType::systemDefined);
}

}  // namespace
}  // namespace tonlark
