// The desktop's sound output on a machine without a sound server.
#include <gtest/gtest.h>

#include <optional>

#include "platform/sound/DesktopSoundOutput.h"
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

// Without a PipeWire server the desktop's output opens the Qt Multimedia module, which then finds
// no server either; a module that cannot be opened is said as such, and neither start renders.
TEST(DesktopSoundOutput, WithoutPipeWireFallsBackToQtMultimediaThroughItsModule) {
    struct Case {
        const char* module;  // empty: the program's own
        const char* error;   // the start's error begins so
        bool qtTried;
    };
    for (const Case& c : {Case{"", "No sound server answers.", true},
                          Case{"/nonexistent/tonlark-test/tonlark-qt-sound.so",
                               "No PipeWire server answers, and the output for other sound servers cannot be "
                               "loaded (",
                               false}}) {
        SCOPED_TRACE(c.module);
        std::optional<test::ExpectQtWarning> noServer;
        if (c.qtTried) noServer.emplace(QStringLiteral("pa_context_connect"), 0);
        DesktopSoundOutput output(c.module);
        std::string error;
        bool rendered = false;
        EXPECT_FALSE(output.start(16000, [&](float*, std::size_t) { rendered = true; }, [](std::string) {}, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        if (!c.qtTried) {
            EXPECT_NE(error.find("/nonexistent/tonlark-test/tonlark-qt-sound.so"), std::string::npos) << error;
        }
        EXPECT_FALSE(output.running());
        EXPECT_FALSE(rendered);
    }
}

}  // namespace
}  // namespace tonlark
