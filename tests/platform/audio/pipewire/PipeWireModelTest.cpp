// The mixer model on a real (headless) PipeWire stack: a playing program becomes a row, control
// plays it at the row's volume, and releasing control gives it its own sound back; the server's
// restart, a private sink removed by another program and a stopped server.

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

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
        // The players are applications the desktop knows (their desktop entries), so their
        // settings are remembered under their ids; the audio system reads the entries as it
        // connects.
        const auto applications = stack->folder() / "data/applications";
        std::filesystem::create_directories(applications);
        for (const auto& [program, name] : {std::pair{"pw-cat", "pw-play"}, std::pair{"pacat", "paplay"}})
            std::ofstream(applications / (std::string(program) + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << program << " %f\n";
        audio->setMainDispatcher(nullptr);
        audio = connectWhenReady();
        ASSERT_NE(audio, nullptr);
        audio->setMainDispatcher(queue.dispatcher());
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

    // What the speakers play over a short window, as the RMS of their louder channel.
    float speakersRMS(double seconds = 0.1) {
        const auto level = speakers().measure(seconds);
        return std::max(level.rms[0], level.rms[1]);
    }

    // Three players of their own identities, each a sine of peak 0.5 at its own pitch, so that
    // their RMS levels add as squares.
    std::vector<std::vector<std::string>> threePlayers() {
        return {{"pw-play", stack->tone(0.5, 440).string()},
                {"paplay", stack->tone(0.5, 554).string()},
                {"play", "-q", stack->tone(0.5, 659).string()}};
    }
    std::vector<pid_t> playThree() {
        std::vector<pid_t> pids;
        for (const auto& argv : threePlayers()) pids.push_back(stack->spawn(argv));
        return pids;
    }
    // A player that gave up because its server was not ready yet is started again, as a
    // desktop's applications reconnect.
    void restartEndedPlayers(std::vector<pid_t>& players) {
        const auto argvs = threePlayers();
        for (std::size_t i = 0; i < players.size(); ++i) {
            int status = 0;
            if (::waitpid(players[i], &status, WNOHANG) == players[i]) players[i] = stack->spawn(argvs[i]);
        }
    }

    std::unique_ptr<PipeWireWorkspace> workspace;
    ManualClock clock;
    ManualScheduler scheduler{clock};
    ManualPowerNotifications power;
    MemoryUserDefaults defaults;
    InProcessHotKeys hotKeys;
    InProcessEventTaps eventTaps;
    HelperOwnership ownership{clock};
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

// Two applications controlled at volume 0.5 (gain 0.25) and one metered: the RMS of the speakers
// is sqrt((0.125² + 0.125² + 0.5²) / 2) = 0.375 under control and sqrt(3 · 0.25 / 2) = 0.61 without.
constexpr float controlledRMS = 0.375f, uncontrolledRMS = 0.612f;

// What restarts: the server alone or with the session manager and the PulseAudio server; and
// whether automatic restoration remembers the controlled applications (without it, they come back
// only because they were under control when the server went).
struct Restart {
    bool everything = false;
    bool remembered = true;
};

class PipeWireRestartTest : public PipeWireModelTest, public ::testing::WithParamInterface<Restart> {};

TEST_P(PipeWireRestartTest, ControlComesBackAtTheRememberedVolumesAfterTheServerRestarts) {
    std::vector<pid_t> players = playThree();
    AppModel& m = makeModel();
    m.mixer().setAutoRestore(GetParam().remembered);
    m.startMonitoring();
    const std::vector<std::string> controlled = {"pw-cat", "pacat"};
    ASSERT_TRUE(runUntil([&] {
        return m.rows().size() == 3 && row("pw-cat") && row("pw-cat")->canControl() && row("pacat") &&
               row("pacat")->canControl();
    })) << [&] {
        std::string ids;
        for (const auto& [id, r] : m.rows()) ids += id + (r->canControl() ? " (controllable) " : " ");
        return ids;
    }();
    for (const auto& id : controlled) {
        m.mixer().setSetting(id, false, 0.5, 0);
        ASSERT_TRUE(runUntil([&] { return row(id)->measuredActivity().isSounding(clock.now()); }));
        m.startControl(row(id), false);
        ASSERT_TRUE(row(id)->controlling()) << id << ": " << m.error().value_or("");
    }
    ASSERT_TRUE(runUntil([&] { return std::fabs(speakersRMS(0.2) - controlledRMS) < 0.02f; }));

    monitor.reset();  // its connection goes with the server
    ASSERT_EQ(m.mixer().listening().shouldControl("pw-cat"), GetParam().remembered);
    stack->restartServer(GetParam().everything);
    const auto back = std::chrono::steady_clock::now();
    for (pid_t player : players) stack->stop(player, SIGKILL);
    // The players start again, as a desktop's applications reconnect.
    players = playThree();
    ASSERT_TRUE(runUntil([&] { return m.audioServerState() == AudioServerState::answering; }));
    bool heard = false, silenced = false;
    const bool restored = runUntil([&] {
        restartEndedPlayers(players);
        const float rms = speakersRMS();
        if (heard && rms < 0.3f) silenced = true;
        heard = heard || rms > 0.3f;
        return row("pw-cat") && row("pw-cat")->controlling() && row("pacat") && row("pacat")->controlling() &&
               std::fabs(speakersRMS(0.2) - controlledRMS) < 0.02f;
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - back).count();
    ASSERT_TRUE(restored) << m.error().value_or("") << " rows " << m.rows().size();
    std::printf("control restored %.2f s after the server's return\n", seconds);
    EXPECT_LE(seconds, 5.0);
    EXPECT_FALSE(silenced);
    EXPECT_EQ(m.error(), std::nullopt);
    (void)uncontrolledRMS;
}

INSTANTIATE_TEST_SUITE_P(ServerAlone, PipeWireRestartTest, ::testing::Values(Restart{false, true}));
INSTANTIATE_TEST_SUITE_P(WithSessionManagerAndPulse, PipeWireRestartTest, ::testing::Values(Restart{true, true}));
INSTANTIATE_TEST_SUITE_P(ServerAloneNotRemembered, PipeWireRestartTest, ::testing::Values(Restart{false, false}));

TEST_F(PipeWireModelTest, APrivateSinkRemovedByAnotherProgramInterruptsAndReconnectsControl) {
    ASSERT_NE(playingProcess(play(0.5)), kAudioNoObject);
    AppModel& m = makeModel();
    m.startMonitoring();
    ASSERT_TRUE(runUntil([&] { return row("pw-cat") && row("pw-cat")->canControl(); }));
    m.mixer().setSetting("pw-cat", false, 0.5, 0);
    ASSERT_TRUE(runUntil([&] { return row("pw-cat")->measuredActivity().isSounding(clock.now()); }));
    m.startControl(row("pw-cat"), false);
    ASSERT_TRUE(row("pw-cat")->controlling()) << m.error().value_or("");
    ASSERT_TRUE(runUntil([&] { return std::fabs(speakers().measure(0.2).peak[0] - 0.125f) < 0.01f; }));

    const AudioObjectID lapsed = m.monitors().at("pw-cat")->aggregate();
    const auto sink = audio->privateSinkNode(lapsed);
    ASSERT_TRUE(sink);
    stack->run({"pw-cli", "destroy", std::to_string(*sink)});
    // The row stops claiming control (what automation actions report on), and the application
    // is heard at its own level.
    ASSERT_TRUE(runUntil([&] { return !row("pw-cat")->controlling(); }));
    EXPECT_EQ(m.error(), "Control of pw-play was interrupted. Normal audio is restored while Tonlark attempts to "
                         "reconnect.");
    // It comes back under control.
    ASSERT_TRUE(runUntil([&] { return row("pw-cat")->controlling(); })) << m.error().value_or("");
    EXPECT_NE(m.monitors().at("pw-cat")->aggregate(), lapsed);
    EXPECT_TRUE(runUntil([&] { return std::fabs(speakers().measure(0.2).peak[0] - 0.125f) < 0.01f; }));
}

// The event loop's latency while the server is stopped (SIGSTOP): every round of the loop is timed
// as the main thread runs it.
TEST_F(PipeWireModelTest, AStoppedServerNeverStallsTheMainThread) {
    ASSERT_NE(playingProcess(play(0.5)), kAudioNoObject);
    AppModel& m = makeModel();
    m.startMonitoring();
    ASSERT_TRUE(runUntil([&] { return row("pw-cat") && row("pw-cat")->canControl(); }));
    ASSERT_TRUE(runUntil([&] { return row("pw-cat")->measuredActivity().isSounding(clock.now()); }));
    m.startControl(row("pw-cat"), false);
    ASSERT_TRUE(row("pw-cat")->controlling()) << m.error().value_or("");
    monitor.reset();

    const pid_t server = stack->daemon("pipewire");
    ::kill(server, SIGSTOP);
    double longest = 0;
    const auto stopped = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - stopped < std::chrono::seconds(4)) {
        const auto before = std::chrono::steady_clock::now();
        scheduler.advance(AppModel::roundPeriod);
        queue.drain();
        // A user acting meanwhile: moving the row's fader and asking for control again.
        if (const auto r = row("pw-cat")) m.setLiveVolume(r, 0.4);
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto state = m.audioServerState();
    const auto error = m.error();
    ::kill(server, SIGCONT);
    std::printf("longest main-thread stall with the server stopped: %.1f ms\n", longest * 1000);
    EXPECT_LE(longest, 0.1);
    EXPECT_EQ(state, AudioServerState::notAnswering);
    EXPECT_EQ(error, std::optional<std::string>(AppModel::serverNotAnsweringText));
    EXPECT_TRUE(runUntil([&] { return m.audioServerState() == AudioServerState::answering && !m.error(); }));
    EXPECT_TRUE(runUntil([&] {
        const auto r = row("pw-cat");
        return r && r->controlling();
    })) << m.error().value_or("");
}

}  // namespace
}  // namespace tonlark::testing
