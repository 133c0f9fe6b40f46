// The program where no PipeWire server answers and no scenario is named: it runs its built-in
// demonstration, says so, and leaves the user's preferences file exactly as it was.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ListeningSettings.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "platform/defaults/FileUserDefaults.h"
#include "shell/DesktopPlatform.h"

namespace tonlark::testing {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs the event loop (the model's timers) for a while, or until `done` holds.
template <typename Done>
bool runUntil(Done done, int milliseconds = 8000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class DemoSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("tonlark-demo-" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char* folder : {"config", "data", "runtime"}) fs::create_directories(root / folder);
        fs::permissions(root / "runtime", fs::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        // No PipeWire server can answer here.
        ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        ::setenv("PIPEWIRE_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        ::unsetenv("PIPEWIRE_REMOTE");
        ::unsetenv("TONLARK_AUDIO_SCENARIO");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
};

TEST_F(DemoSystemTest, RunsTheDemonstrationWithoutTouchingThePreferencesFile) {
    // What the user's real desktop left: a remembered application under automatic restoration.
    const fs::path file = FileUserDefaults::standardPath();
    {
        FileUserDefaults stored(file);
        ListeningSettingsStore store(stored);
        ListeningSettings settings = store.load();
        settings.setAutoRestore(true);
        settings.markRestored("org.example.RealPlayer");
        store.save(settings);
        ASSERT_TRUE(stored.lastWriteSucceeded());
    }
    const std::string before = bytesOf(file);
    ASSERT_FALSE(before.empty());

    {
        DesktopPlatform platform;
        ASSERT_TRUE(platform.isDemo());
        AppModel model(true, platform.defaults(), platform.services());
        EXPECT_EQ(model.demoNotice(),
                  "Demo system: no PipeWire server answered, so Tonlark plays a simulated desktop. Nothing you "
                  "change here is saved.");

        // Discovery finds the demonstration's applications, named as on a Linux desktop.
        model.startMonitoring();
        ASSERT_TRUE(runUntil([&] { return model.rows().contains("org.gnome.Rhythmbox3"); }));
        // The browser plays from its content process, which joins the browser's row.
        EXPECT_TRUE(runUntil([&] {
            bool helperOnItsOwn = false;
            for (const auto& [id, row] : model.rows()) helperOnItsOwn = helperOnItsOwn || id.starts_with("pid:1515:");
            return model.rows().contains("firefox-esr") && !helperOnItsOwn;
        }));

        // Control of one of them, a changed volume and a saved and applied scene.
        ASSERT_TRUE(runUntil([&] { return model.rows().at("org.gnome.Rhythmbox3")->measuredActivity().lastSound.has_value(); }));
        model.startControl(model.rows().at("org.gnome.Rhythmbox3"), false);
        EXPECT_TRUE(runUntil([&] { return model.rows().at("org.gnome.Rhythmbox3")->controlling(); }))
            << model.error().value_or("no error");
        model.mixer().setVolume("org.gnome.Rhythmbox3", 0.4);
        model.mixer().saveScene("Evening");
        ASSERT_FALSE(model.mixer().library().scenes.empty());
        model.mixer().applySavedScene(model.mixer().library().scenes.back().id);
        runUntil([] { return false; }, 300);
        model.shutdown();
        platform.flushDefaults();
    }
    EXPECT_EQ(bytesOf(file), before) << "the demonstration wrote into the preferences file";
    EXPECT_FALSE(fs::exists(root / "config" / "autostart")) << "the demonstration registered itself at login";
}

}  // namespace
}  // namespace tonlark::testing
