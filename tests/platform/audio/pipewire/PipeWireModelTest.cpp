// The mixer model on a real (headless) PipeWire stack: a playing program becomes a row, control
// plays it at the row's volume, and releasing control gives it its own sound back.

#include <QCoreApplication>

#include "core/ListeningSettings.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "platform/audio/pipewire/PipeWireFixture.h"
#include "platform/audio/pipewire/PipeWireWorkspace.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/eventtap/InProcessEventTaps.h"
#include "platform/hotkeys/InProcessHotKeys.h"
#include "platform/power/PowerNotifications.h"
#include "platform/scheduler/ManualScheduler.h"

namespace tonlark::testing {
namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "pipewire_model_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

class PipeWireModelTest : public PipeWireTest {
protected:
    void SetUp() override {
        ensureApplication();
        PipeWireTest::SetUp();
        workspace = std::make_unique<PipeWireWorkspace>(*audio);
    }
    void TearDown() override {
        if (model) model->shutdown();
        model.reset();
        workspace.reset();
        PipeWireTest::TearDown();
    }

    AppModel& makeModel() {
        AppModel::Services s;
        s.audio = audio.get();
        s.clock = &clock;
        s.workspace = workspace.get();
        s.scheduler = &scheduler;
        s.power = &power;
        s.hotKeys = &hotKeys;
        s.eventTaps = &eventTaps;
        s.ownership = &ownership;
        s.markerPath = stack->folder() / "Tonlark/control-session.pending";
        s.bundleIdentifier = "com.brantel.Tonlark";
        model = std::make_unique<AppModel>(true, defaults, std::move(s));
        return *model;
    }

    // The model's loop follows the real audio: real time passes, then the loop's clock catches up.
    bool runUntil(const std::function<bool()>& condition) {
        return eventually([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            scheduler.advance(AppModel::roundPeriod);
            queue.drain();
            return condition();
        });
    }

    std::shared_ptr<SourceRow> row(const std::string& id) const {
        const auto it = model->rows().find(id);
        return it == model->rows().end() ? nullptr : it->second;
    }

    std::unique_ptr<PipeWireWorkspace> workspace;
    ManualClock clock;
    ManualScheduler scheduler{clock};
    ManualPowerNotifications power;
    MemoryUserDefaults defaults;
    InProcessHotKeys hotKeys;
    InProcessEventTaps eventTaps;
    WebKitOwnership ownership{clock};
    std::unique_ptr<AppModel> model;
};

TEST_F(PipeWireModelTest, APlayingProgramIsControlledAtItsVolumeAndReleased) {
    ASSERT_NE(playingProcess(play(0.5)), kAudioNoObject);
    AppModel& m = makeModel();
    m.startMonitoring();
    ASSERT_TRUE(runUntil([&] { return row("pw-cat") != nullptr; }));
    ASSERT_TRUE(runUntil([&] { return row("pw-cat")->canControl(); }));

    // Volume 0.5 is a gain of 0.25.
    m.mixer().setSetting("pw-cat", false, 0.5, 0);
    m.startControl(row("pw-cat"), false);
    ASSERT_TRUE(row("pw-cat")->controlling()) << m.error().value_or("");
    EXPECT_EQ(m.error(), std::nullopt);
    EXPECT_TRUE(runUntil([&] {
        const auto level = speakers().measure(0.2);
        return std::fabs(level.peak[0] - 0.125f) < 0.01f && std::fabs(level.peak[1] - 0.125f) < 0.01f;
    }));
    // A few rounds later it is still under control: its callbacks reach the model.
    for (int i = 0; i < 10; ++i) runUntil([] { return true; });
    EXPECT_TRUE(row("pw-cat")->controlling()) << m.error().value_or("");

    EXPECT_TRUE(m.stopControl(row("pw-cat"), true));
    EXPECT_TRUE(runUntil([&] { return std::fabs(speakers().measure(0.2).peak[0] - 0.5f) < 0.02f; }));
}

TEST_F(PipeWireModelTest, TheSoftwareMasterPlaysTheOutputAtItsVolume) {
    ASSERT_NE(playingProcess(play(0.5)), kAudioNoObject);
    ListeningSettingsStore store(defaults);
    ListeningSettings listening = store.load();
    listening.masterEnabled = true;
    listening.master = VolumeSetting(0.5, false);
    store.save(listening);

    AppModel& m = makeModel();
    ASSERT_TRUE(runUntil([&] { return m.masterMonitor() != nullptr; })) << m.masterStatus();
    EXPECT_EQ(m.masterStatus(), "Controlling system output");
    EXPECT_TRUE(runUntil([&] { return std::fabs(speakers().measure(0.2).peak[0] - 0.125f) < 0.01f; }));
    for (int i = 0; i < 10; ++i) runUntil([] { return true; });
    EXPECT_NE(m.masterMonitor(), nullptr) << m.masterStatus();

    m.shutdown();
    EXPECT_TRUE(runUntil([&] { return std::fabs(speakers().measure(0.2).peak[0] - 0.5f) < 0.02f; }));
}

}  // namespace
}  // namespace tonlark::testing
