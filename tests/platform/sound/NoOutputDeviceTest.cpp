// The desktop's sound output on a machine without a sound server.
#include <gtest/gtest.h>

#include "platform/sound/QtSoundOutput.h"
#include "support/QtWarnings.h"

namespace tonlark {
namespace {

TEST(QtSoundOutput, WithoutAnOutputDeviceTheStartFailsAndNothingRenders) {
    // Qt's sound backend says it found no server.
    test::ExpectQtWarning noServer(QStringLiteral("pa_context_connect"), 0);
    QtSoundOutput output;
    std::string error;
    bool rendered = false;
    EXPECT_FALSE(output.start(16000, [&](float*, std::size_t) { rendered = true; }, [](std::string) {}, error));
    EXPECT_EQ(error, "There is no sound output device.");
    EXPECT_FALSE(output.running());
    EXPECT_FALSE(rendered);
}

}  // namespace
}  // namespace tonlark
