/*
 * Checks a ProcessMonitor from start to teardown against a simulated audio system, in its three
 * modes: metering, controlled playback and software master. Time moves only when a test advances
 * the simulation, and notifications wait until the main queue is drained, so levels, call counts
 * and the order of events are exact. The tests inspect the tap and aggregate device a session
 * makes, the sound that reaches the output, the route checks, and what is left after a failed
 * start or stop. Faults belong to one simulated system, but the count of retained records is
 * shared by all sessions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/Uuid.h"
#include "engine/AudioFailureTesting.h"
#include "engine/ProcessMonitor.h"
#include "platform/audio/SimulatedAudioSystem.h"

namespace tonlark {

namespace {

namespace Sel = AudioSelector;
namespace Code = AudioStatusCode;
// Status the tests below expect with each refusal of an unsuitable stream format.
constexpr std::int32_t kDat = 560226676;
// Peak amplitude from the level: 10^(-6/20) is about 0.501, and 10^(-12/20) about 0.251.
constexpr float kLoud = 0.5011872f;   // -6 dBFS
constexpr float kQuiet = 0.2511886f;  // -12 dBFS
// The RMS of a sine is its peak divided by the square root of two, so a peak times this gives the
// expected RMS.
constexpr float kSineRms = 0.70710678f;

// Without an output device the session only meters; with one it plays the processes back through
// that device.
ProcessMonitor::Options options(std::vector<AudioObjectID> processes,
                                std::optional<AudioObjectID> output = std::nullopt) {
    ProcessMonitor::Options o;
    o.processes = std::move(processes);
    o.outputDevice = output;
    return o;
}

AudioProcessSpec tone(std::int32_t pid, double frequency, double levelDB) {
    AudioProcessSpec p;
    p.pid = pid;
    p.bundleID = "com.example." + std::to_string(pid);
    p.sound.frequency = frequency;
    p.sound.levelDB = levelDB;
    return p;
}

// Process a plays 1000 Hz at -6 dBFS and process b 250 Hz at -12 dBFS, both on the speakers unless
// a test moves them. As the frequencies differ, their RMS values add as squares, which is how the
// tests work out the level of a mix.
class Sessions : public ::testing::Test {
protected:
    Sessions() : audio(scenario(BufferLayout::interleaved)) { find(); }

    // Static because the constructor calls it before any member exists, and because some tests
    // build further systems from it.
    static AudioScenario scenario(BufferLayout layout) {
        AudioScenario s;
        s.aggregateLayout = layout;
        AudioDeviceSpec spk, dsp, two;
        spk.uid = "spk";
        spk.name = "Speakers";
        spk.isDefault = true;
        dsp.uid = "dsp";
        dsp.name = "Display";
        dsp.volumes.clear();
        two.uid = "two";
        // Two output streams make this the device that a software master must refuse.
        two.outputStreams = {AudioStreamSpec{}, AudioStreamSpec{}};
        s.devices = {spk, dsp, two};
        s.processes = {tone(100, 1000, -6), tone(200, 250, -12)};
        return s;
    }
    // Object numbers belong to one simulated system. A test that builds its own has to look them
    // up there.
    void find() {
        speakers = audio.deviceWithUID("spk");
        display = audio.deviceWithUID("dsp");
        a = audio.processWithPID(100);
        b = audio.processWithPID(200);
    }

    std::unique_ptr<ProcessMonitor> metering(std::vector<AudioObjectID> processes) {
        return std::make_unique<ProcessMonitor>(audio, options(std::move(processes)));
    }
    std::unique_ptr<ProcessMonitor> controlled(std::vector<AudioObjectID> processes, AudioObjectID device,
                                               float gain = 1.0f, float balance = 0.0f) {
        auto o = options(std::move(processes), device);
        o.gain = gain;
        o.balance = balance;
        return std::make_unique<ProcessMonitor>(audio, std::move(o));
    }
    // The process list stays empty, as this mode names what to leave out. An empty exclusion list
    // still asks for a software master.
    std::unique_ptr<ProcessMonitor> master(AudioObjectID device, std::vector<AudioObjectID> excluded,
                                           float gain) {
        auto o = options({}, device);
        o.excludedProcesses = std::move(excluded);
        o.gain = gain;
        return std::make_unique<ProcessMonitor>(audio, std::move(o));
    }

    // Taking the played sound also clears it. The first take therefore throws away the two cycles
    // in which gains may still be moving, and the second covers just the given cycles. Any meter
    // sees two cycles more than asked for: 42 with the default.
    SimulatedAudioSystem::PlayedSound play(AudioObjectID device, int cycles = 40) {
        audio.advance(2);  // past the 5 ms ramps
        audio.takePlayed(device);
        audio.advance(static_cast<std::uint64_t>(cycles));
        return audio.takePlayed(device);
    }

    // Looks at the fixture's own system only, so a test with a separate one has to check that
    // itself.
    void expectNothingLeft() {
        EXPECT_TRUE(audio.liveTaps().empty());
        EXPECT_TRUE(audio.aggregateDevices().empty());
        EXPECT_TRUE(audio.ioProcs().empty());
        EXPECT_TRUE(audio.listeners().empty());
        EXPECT_TRUE(audio.mutedProcesses().empty());
    }

    SimulatedAudioSystem audio;
    AudioObjectID speakers = 0, display = 0, a = 0, b = 0;
};

TEST_F(Sessions, AMeteringSessionMetersTheTappedLevelAndChangesNothingAudible) {
    // With b on the display, the speakers carry a alone and its peak can be compared directly.
    audio.setProcessOutputDevices(b, {display});
    const float before = play(speakers).peak[0];
    auto session = metering({a});
    // A much tighter tolerance than for the levels below, because metering must leave the sound as
    // it was.
    EXPECT_NEAR(play(speakers).peak[0], before, 1e-6f);
    EXPECT_NEAR(readMeterPeak(session->meter()), kLoud, 1e-3);
    EXPECT_EQ(readMeterCallCount(session->meter()), 42u);  // every cycle since the start
    audio.advance(3);
    // The earlier read set the count back to zero, so it now holds the three new cycles and not
    // 45.
    EXPECT_EQ(readMeterCallCount(session->meter()), 3u);

    const auto tap = audio.tapDescription(session->tap());
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->name, "Tonlark activity");
    EXPECT_TRUE(tap->isPrivate);
    EXPECT_FALSE(tap->processRestore);
    EXPECT_EQ(tap->muteBehavior, TapMuteBehavior::unmuted);
    EXPECT_EQ(tap->processes, std::vector<AudioObjectID>{a});
    const auto agg = audio.aggregateDescription(session->aggregate());
    ASSERT_TRUE(agg);
    EXPECT_EQ(agg->name, "Tonlark activity");
    EXPECT_EQ(agg->uid.rfind("com.tonlark.monitor.", 0), 0u);
    // The text form of a UUID has 36 characters.
    EXPECT_EQ(agg->uid.size(), std::string("com.tonlark.monitor.").size() + 36);
    EXPECT_TRUE(agg->isPrivate && agg->tapAutoStart);
    ASSERT_EQ(agg->taps.size(), 1u);
    // The aggregate refers to its tap by the tap's UUID, not by object number.
    EXPECT_EQ(agg->taps[0].uid, tap->uuid);
    EXPECT_TRUE(agg->taps[0].drift);
    EXPECT_FALSE(agg->master);
    EXPECT_TRUE(agg->subDevices.empty());

    // A session that only meters has no render record, no output and nothing to watch. That is why
    // changing the default output below does not spoil its route.
    EXPECT_EQ(session->gain(), nullptr);
    EXPECT_FALSE(session->controlledOutput());
    EXPECT_FALSE(session->sourceOutput());
    EXPECT_TRUE(session->routeListeners().empty());
    EXPECT_EQ(session->analysisRate(), 48000.0);
    EXPECT_NO_THROW(session->validateRoute());
    audio.setDefaultOutput(display);
    EXPECT_NO_THROW(session->validateRoute());

    EXPECT_EQ(session->stop(), std::nullopt);
    // The records go with the stop, so a pointer taken from meter() or gain() earlier must not be
    // used after it.
    EXPECT_EQ(session->meter(), nullptr);
    EXPECT_EQ(session->stop(), std::nullopt);  // nothing left to do
    expectNothingLeft();
}

// The application is muted at its source and heard only through the render path, at the
// session's gain and balance, in either buffer layout of the aggregate device.
TEST_F(Sessions, AControlledSessionPlaysTheRenderedSignalInPlaceOfTheApplication) {
    for (const BufferLayout layout : {BufferLayout::interleaved, BufferLayout::separate}) {
        // The buffer layout is fixed when a system is built, so each round needs a system of its
        // own.
        SimulatedAudioSystem world(scenario(layout));
        SimulatedAudioSystem& w = world;
        const AudioObjectID spk = w.deviceWithUID("spk"), appA = w.processWithPID(100),
                            appB = w.processWithPID(200);
        // Leaves the speakers to A, so the peaks below are its signal alone.
        w.setProcessOutputDevices(appB, {w.deviceWithUID("dsp")});
        auto o = options({appA}, spk);
        o.gain = 0.25f;
        o.balance = 0.5f;
        ProcessMonitor session(w, std::move(o));
        EXPECT_EQ(w.mutedProcesses(), std::vector<AudioObjectID>{appA});
        w.advance(2);
        w.takePlayed(spk);
        w.advance(40);
        const auto played = w.takePlayed(spk);
        // On the left 0.501 * 0.25 * 0.5 is about 0.063; on the right, where balance takes nothing
        // away, 0.501 * 0.25 is about 0.125.
        EXPECT_NEAR(played.peak[0], kLoud * 0.25f * 0.5f, 1e-3)
            << int(layout);  // balance right halves the left
        EXPECT_NEAR(played.peak[1], kLoud * 0.25f, 1e-3) << int(layout);
        // The input peak is measured before gain and balance, so it shows the full level of the
        // application.
        EXPECT_NEAR(readRenderInputPeak(session.gain()), kLoud, 1e-3);
        EXPECT_GT(readRenderCallCount(session.gain()), 40u);
        EXPECT_FALSE(renderHasFailed(session.gain()));

        // Settings can change while the session runs. The two cycles that follow are played and
        // discarded so that the ramps are over before measuring; the RMS is then 0.501 * 0.707,
        // about 0.354.
        setRenderGain(session.gain(), 1.0f);
        setRenderBalance(session.gain(), 0.0f);
        w.advance(2);
        w.takePlayed(spk);
        w.advance(20);
        EXPECT_NEAR(w.takePlayed(spk).rms[0], kLoud * kSineRms, 2e-3);
        EXPECT_EQ(session.stop(), std::nullopt);
        EXPECT_TRUE(w.mutedProcesses().empty());
        // Drops the cycle right after the stop, then measures the application playing directly
        // again, no longer muted.
        w.advance(1);
        w.takePlayed(spk);
        w.advance(20);
        EXPECT_NEAR(w.takePlayed(spk).peak[0], kLoud, 1e-3);  // normal sound is back
    }
}

TEST_F(Sessions, AControlledSessionDescribesItsRouteAndWatchesIt) {
    auto session = controlled({a}, speakers);
    const auto tap = audio.tapDescription(session->tap());
    // The source falls silent only while the tap is being read, so it is heard again once the
    // session ends.
    EXPECT_EQ(tap->muteBehavior, TapMuteBehavior::mutedWhenTapped);
    const auto agg = audio.aggregateDescription(session->aggregate());
    EXPECT_EQ(agg->master, "spk");
    ASSERT_EQ(agg->subDevices.size(), 1u);
    EXPECT_EQ(agg->subDevices[0].uid, "spk");
    // No input channels are taken from the output device; its own microphone, if it had one, must
    // stay out of the aggregate.
    EXPECT_EQ(agg->subDevices[0].channelsIn, 0u);
    EXPECT_EQ(agg->subDevices[0].channelsOut, 2u);
    EXPECT_EQ(session->sourceOutput(), speakers);
    EXPECT_EQ(session->controlledOutput(), speakers);
    EXPECT_EQ(session->outputRate(), 48000.0);
    EXPECT_FALSE(session->isMaster());
    ASSERT_TRUE(session->lastEqualizer());
    // Options that say nothing about the equalizer give a flat one, not an empty value.
    EXPECT_TRUE(session->lastEqualizer()->isFlat());
    EXPECT_NE(session->gain(), nullptr);
    EXPECT_NE(session->meter(), nullptr);

    const auto& listeners = session->routeListeners();
    // The order is fixed: the system's default output, the rate and life of the output device, the
    // life of the aggregate, then its input and output streams. The system must hold exactly these
    // six and no others.
    ASSERT_EQ(listeners.size(), 6u);
    EXPECT_EQ(listeners[0].object, kAudioSystemObject);
    EXPECT_EQ(listeners[0].address.selector, Sel::defaultOutputDevice);
    EXPECT_EQ(listeners[1].object, speakers);
    EXPECT_EQ(listeners[1].address.selector, Sel::nominalSampleRate);
    EXPECT_EQ(listeners[2].address.selector, Sel::isAlive);
    EXPECT_EQ(listeners[3].object, session->aggregate());
    EXPECT_EQ(listeners[3].address.selector, Sel::isAlive);
    EXPECT_EQ(listeners[4].object, audio.streams(session->aggregate(), AudioScope::input).at(0));
    EXPECT_EQ(listeners[5].object, audio.streams(session->aggregate(), AudioScope::output).at(0));
    EXPECT_EQ(listeners[5].address.selector, Sel::virtualFormat);
    EXPECT_EQ(audio.listeners().size(), 6u);
    EXPECT_NO_THROW(session->validateRoute());
}

TEST_F(Sessions, TheRenderRecordStartsWithTheSessionsSettings) {
    auto o = options({a}, speakers);
    o.gain = 0.5f;
    o.balance = -0.25f;
    // Writing the fields one by one goes round the cleaning, so the session has to clean the
    // values itself before it stores them.
    o.equalizer.low = 3;  // set as they come, not cleaned
    o.equalizer.high = -9;
    o.limiter.enabled = true;
    o.limiter.ceilingDB = -6;
    o.limiter.releaseMS = 20;
    o.leveling = true;
    ProcessMonitor session(audio, std::move(o));
    RenderState* r = session.gain();
    // Gain is stored in millionths, so 0.5 becomes 500000. Balance is first moved up by one, so
    // -0.25 becomes 0.75 and then 750000, which keeps the word unsigned.
    EXPECT_EQ(r->gainWord.load(), 500000u);
    EXPECT_EQ(r->balanceWord.load(), 750000u);
    EXPECT_EQ(r->equalizerWord.load(), renderEqualizerWord(3, 0, -6));  // the cut is cleaned to -6
    EXPECT_EQ(r->limiterWord.load(), renderLimiterWord(true, -6, 50));  // the release is cleaned to 50
    EXPECT_EQ(r->levelingWord.load(), 1u);
    // Reports the equalizer as cleaned, not as it was asked for.
    EXPECT_EQ(session.lastEqualizer(), EqualizerSettings(3, 0, -6));
}

TEST_F(Sessions, TheSoftwareMasterRendersEverythingButTheExcludedProcesses) {
    auto session = master(speakers, {b, audio.selfProcess()}, 0.25f);
    EXPECT_TRUE(session->isMaster());
    const auto tap = audio.tapDescription(session->tap());
    // An exclusive tap turns its process list round: the listed processes are the ones it does not
    // capture. Only a is therefore muted.
    EXPECT_TRUE(tap->isExclusive);
    EXPECT_EQ(tap->deviceUID, "spk");
    EXPECT_EQ(tap->stream, 0u);
    EXPECT_EQ(tap->processes, (std::vector<AudioObjectID>{b, audio.selfProcess()}));
    EXPECT_EQ(audio.mutedProcesses(), std::vector<AudioObjectID>{a});
    // A at a quarter of its level through the master, B untouched.
    const float expected = std::sqrt(std::pow(kLoud * 0.25f, 2.0f) + kQuiet * kQuiet) * kSineRms;
    // The peaks are 0.125 for A and 0.251 for B. The root of the sum of their squares is about
    // 0.281, and times 0.707 that gives an RMS of about 0.198.
    EXPECT_NEAR(play(speakers).rms[0], expected, 2e-3);
    EXPECT_EQ(session->routeListeners().size(), 6u);
    EXPECT_NO_THROW(session->validateRoute());

    EXPECT_EQ(testing::failureOf([&] { master(audio.deviceWithUID("two"), {}, 1); }),
              AudioFailure("Software master requires a single stereo output stream", -1));
    // The one tap belongs to the session still running above.
    EXPECT_EQ(audio.liveTaps().size(), 1u);  // no tap was made for the failed one
}

// What each mode asks of the tap and of the aggregate device: the metering tap leaves the
// source audible and reads nothing back into a device; the other two mute while tapped and clock
// the aggregate from the output device, taking its two output channels and no input.
TEST_F(Sessions, TheTapAndTheAggregateDeviceFollowTheMode) {
    struct Case {
        const char* name;
        // Kept as a function so that each session starts in its own turn of the loop, after the
        // one before it has been stopped.
        std::function<std::unique_ptr<ProcessMonitor>()> start;
        TapMuteBehavior mute;
        bool exclusive;
        std::vector<AudioObjectID> processes;
        // Tells whether the session plays into a device, and so whether the aggregate needs a
        // master and a sub-device.
        bool plays;
    };
    const Case cases[] = {
        {"metering",
         [this] {
             return metering({a, b});
         },
         TapMuteBehavior::unmuted,
         false,
         {a, b},
         false},
        {"controlled",
         [this] {
             return controlled({a, b}, display);
         },
         TapMuteBehavior::mutedWhenTapped,
         false,
         {a, b},
         true},
        {"software master",
         [this] {
             return master(speakers, {b, audio.selfProcess()}, 1);
         },
         TapMuteBehavior::mutedWhenTapped,
         true,
         {b, audio.selfProcess()},
         true},
    };
    std::vector<std::string> uids;
    for (const auto& c : cases) {
        auto session = c.start();
        const auto tap = audio.tapDescription(session->tap());
        const auto agg = audio.aggregateDescription(session->aggregate());
        ASSERT_TRUE(tap && agg) << c.name;
        EXPECT_EQ(tap->name, "Tonlark activity") << c.name;
        EXPECT_TRUE(tap->isPrivate) << c.name;
        EXPECT_FALSE(tap->processRestore) << c.name;
        EXPECT_EQ(tap->muteBehavior, c.mute) << c.name;
        EXPECT_EQ(tap->isExclusive, c.exclusive) << c.name;
        EXPECT_EQ(tap->processes, c.processes) << c.name;
        if (c.exclusive) {
            EXPECT_EQ(tap->deviceUID, "spk") << c.name;
            EXPECT_EQ(tap->stream, 0u) << c.name;
        } else {
            EXPECT_TRUE(tap->isMixdown && !tap->isMono) << c.name;  // a stereo mixdown
        }

        EXPECT_EQ(agg->name, "Tonlark activity") << c.name;
        const std::string prefix = "com.tonlark.monitor.";
        ASSERT_EQ(agg->uid.rfind(prefix, 0), 0u) << c.name;
        // Parsing and printing again must give the same text, so the suffix is a valid UUID
        // already in the form that text() writes.
        const auto uuid = Uuid::parse(agg->uid.substr(prefix.size()));
        ASSERT_TRUE(uuid) << agg->uid;
        EXPECT_EQ(uuid->text(), agg->uid.substr(prefix.size())) << "upper case";
        uids.push_back(agg->uid);
        EXPECT_TRUE(agg->isPrivate && agg->tapAutoStart) << c.name;
        ASSERT_EQ(agg->taps.size(), 1u) << c.name;
        EXPECT_EQ(agg->taps[0].uid, tap->uuid) << c.name;
        EXPECT_TRUE(agg->taps[0].drift) << c.name;
        // The controlled case is the one that uses the display. For metering the value is not
        // looked at.
        const std::string output = c.name == std::string("controlled") ? "dsp" : "spk";
        if (c.plays) {
            EXPECT_EQ(agg->master, output) << c.name;
            ASSERT_EQ(agg->subDevices.size(), 1u) << c.name;
            EXPECT_EQ(agg->subDevices[0].uid, output) << c.name;
            EXPECT_EQ(agg->subDevices[0].channelsIn, 0u) << c.name;
            EXPECT_EQ(agg->subDevices[0].channelsOut, 2u) << c.name;
        } else {
            EXPECT_FALSE(agg->master) << c.name;
            EXPECT_TRUE(agg->subDevices.empty()) << c.name;
        }
        EXPECT_EQ(session->stop(), std::nullopt) << c.name;
    }
    // Each start makes a new UUID, so aggregates of different sessions cannot clash by uid.
    EXPECT_NE(uids[0], uids[1]);
    EXPECT_NE(uids[1], uids[2]);
}

// Every failing step of a start has its own text, and a failed start leaves nothing behind.
TEST_F(Sessions, EveryStartFailureHasItsTextAndLeavesNothingBehind) {
    enum class Mode { metering, controlled, master };
    struct Case {
        const char* name;
        Mode mode;
        // Applied to the system just before the start. Some entries inject a fault, others change
        // the state the start will find.
        std::function<void(SimulatedAudioSystem&)> fault;
        AudioFailure expected;
    };
    const AudioStreamDescription mono = AudioStreamDescription::float32(48000, 1, true);
    // Still stereo at 48000 Hz; only the sample type is wrong, so a channel or rate check cannot
    // be what refuses it.
    AudioStreamDescription integer = AudioStreamDescription::float32(48000, 2, true);
    integer.formatFlags = AudioFormat::flagSignedInteger | AudioFormat::flagPacked;
    const AudioObjectID dsp = display;
    const auto separate =
        "This app uses a separate audio output; control supports the system default output only";
    const Case cases[] = {
        {"default output unreadable", Mode::controlled,
         [](auto& w) {
             w.failProperty(AudioFaultTarget::of(kAudioSystemObject), Sel::defaultOutputDevice, -50);
         },
         AudioFailure("Read audio property", -50)},
        {"app plays elsewhere", Mode::controlled,
         [this, dsp](auto& w) {
             // The speakers are among the outputs, yet the start is refused: playing on another
             // device as well is enough.
             w.setProcessOutputDevices(a, {speakers, dsp});
         },
         AudioFailure(separate, -1)},
        {"tap refused", Mode::metering,
         [](auto& w) { w.failOperation(AudioOperation::createProcessTap, Code::permissions); },
         AudioFailure("Access app audio", Code::permissions)},
        {"tap format unreadable", Mode::metering,
         [](auto& w) { w.failProperty(AudioFaultTarget::anyTap(), Sel::tapFormat, -50); },
         AudioFailure("Read tap format", -50)},
        {"tap format not float", Mode::controlled, [integer](auto& w) { w.setTapFormatOverride(integer); },
         AudioFailure("Unsupported audio sample format", kDat)},
        {"aggregate refused", Mode::controlled,
         [](auto& w) { w.failOperation(AudioOperation::createAggregateDevice, -66); },
         AudioFailure("Create activity device", -66)},
        {"meter procedure refused", Mode::metering,
         [](auto& w) { w.failOperation(AudioOperation::createIOProcID, -67); },
         AudioFailure("Create audio meter", -67)},
        {"mono tap", Mode::controlled, [mono](auto& w) { w.setTapFormatOverride(mono); },
         AudioFailure("Control requires exactly two channels and no microphone input", kDat)},
        {"aggregate stream unreadable", Mode::master,
         [](auto& w) {
             // The last argument lets one matching read pass first, so the failure comes at a
             // later read of a stream format, the one with this text.
             w.failProperty(AudioFaultTarget::anyStream(), Sel::virtualFormat, -50, FaultRepeat::always, 1);
         },
         AudioFailure("Read playback format", -50)},
        {"output changed meanwhile", Mode::controlled,
         [dsp](auto& w) {
             // Moves the default output while the aggregate is being created. The start has to
             // look at the output again after that step to notice.
             w.onOperation(AudioOperation::createAggregateDevice, [&w, dsp] { w.setDefaultOutput(dsp); });
         },
         AudioFailure("Output changed while preparing control", -1)},
        {"rate the render cannot run at", Mode::controlled,
         [this](auto& w) { w.setNominalSampleRate(speakers, 352800); },
         AudioFailure("Output changed while preparing control", -1)},
        {"render procedure refused", Mode::controlled,
         [](auto& w) { w.failOperation(AudioOperation::createIOProcID, -68); },
         AudioFailure("Create controlled playback", -68)},
        {"start refused", Mode::master, [](auto& w) { w.failOperation(AudioOperation::startDevice, -69); },
         AudioFailure("Start audio meter", -69)},
        {"third listener refused", Mode::controlled,
         [](auto& w) { w.failOperation(AudioOperation::addPropertyListener, -70, FaultRepeat::once, {}, 2); },
         AudioFailure("Watch controlled output", -70)},
    };
    for (const auto& c : cases) {
        // Clearing faults does not undo changed state, so the application's output, the default
        // output and the rate are put back one by one. Otherwise a case such as the one at 352800
        // Hz would spoil those after it.
        audio.clearFaults();
        audio.setTapFormatOverride(std::nullopt);
        audio.setProcessOutputDevices(a, {});
        audio.setDefaultOutput(speakers);
        audio.setNominalSampleRate(speakers, 48000);
        c.fault(audio);
        // The failure leaves the constructor, so the caller gets no session to stop. All cleaning
        // up has to happen within the start.
        const AudioFailure f = testing::failureOf([&] {
            if (c.mode == Mode::metering) {
                metering({a});
            } else if (c.mode == Mode::controlled) {
                controlled({a}, speakers);
            } else {
                master(speakers, {audio.selfProcess()}, 1);
            }
        });
        EXPECT_EQ(f, c.expected) << c.name;
        audio.clearFaults();
        // Covers steps that were half done too: when the third listener is refused, the two added
        // before it must be gone as well.
        expectNothingLeft();
    }
    EXPECT_EQ(ProcessMonitor::retainedRecordCount(), 0u);
}

// The platform may make the tap or the device and still report a failure: stop destroys it.
TEST_F(Sessions, ACreationThatFailsButLeavesItsObjectIsCleanedUp) {
    const struct {
        AudioOperation operation;
        AudioFailure expected;
    } cases[] = {
        {AudioOperation::createProcessTap, AudioFailure("Access app audio", -60)},
        {AudioOperation::createAggregateDevice, AudioFailure("Create activity device", -60)},
    };
    for (const auto& c : cases) {
        // Both modes go through these two creation steps, so each failure is tried in both.
        for (const bool plays : {false, true}) {
            // Reports a failure but makes the object all the same, so an error status alone does
            // not mean that there is nothing to destroy.
            audio.failCreationLeavingObject(c.operation, -60);
            EXPECT_EQ(testing::failureOf([&] { plays ? controlled({a}, speakers) : metering({a}); }), c.expected);
            expectNothingLeft();
        }
    }
}

TEST_F(Sessions, AStartWhoseCleanupFailsAsksForARestart) {
    audio.failOperation(AudioOperation::createIOProcID, -67);
    // The start fails at the procedure, and then its cleanup fails once at the aggregate.
    audio.failOperation(AudioOperation::destroyAggregateDevice, -50, FaultRepeat::once);
    const AudioFailure f = testing::failureOf([&] { metering({a}); });
    // The message joins the first cause with the list of what could not be released. The status is
    // -1 here, and the original -67 survives only in the text.
    EXPECT_EQ(f,
              AudioFailure("Create audio meter failed (Core Audio -67). Audio cleanup failed (device: -50). "
                           "Quit and reopen Tonlark.",
                           -1, true));
    EXPECT_EQ(ProcessMonitor::retainedRecordCount(), 0u);  // no procedure existed: the meter was freed
    audio.clearFaults();
    // The aggregate outlived the failed start, so the test destroys it once the faults are gone.
    for (AudioObjectID agg : audio.aggregateDevices()) audio.destroyAggregateDevice(agg);
}

TEST_F(Sessions, AnAggregateWhoseRateCannotBeReadStillStarts) {
    // The rate is not needed to run the meter. A failed read gives an analysis rate of 0, which
    // users of that value have to expect.
    audio.failProperty(AudioFaultTarget::anyAggregateDevice(), Sel::nominalSampleRate, -50);
    auto session = metering({a});
    EXPECT_EQ(session->analysisRate(), 0.0);
}

TEST_F(Sessions, StopReportsWhatCouldNotBeReleasedAndKeepsRecordsAnIOThreadMayUse) {
    struct Case {
        const char* name;
        std::function<void(SimulatedAudioSystem&)> fault;
        std::optional<std::string> message;
        // Records that must outlive the session because the IO thread may still reach them.
        std::size_t retained;
    };
    // Failures are listed by step, in the order of the teardown, and each step is tried even after
    // an earlier one failed. Objects that are already gone do not count as failures.
    const Case cases[] = {
        {"procedure survives, device destroyed",
         [](auto& w) { w.failOperation(AudioOperation::destroyIOProcID, -50, FaultRepeat::once); },
         "Audio cleanup failed (detach: -50). Quit and reopen Tonlark.", 0},
        {"procedure and device survive",
         [](auto& w) {
             // With both the procedure and its device alive, a late call is still possible. The
             // session therefore gives up its two records, meter and render, instead of freeing
             // them. In the case before, the device was destroyed, so nothing can call the
             // procedure and both are freed.
             w.failOperation(AudioOperation::destroyIOProcID, -50, FaultRepeat::once);
             w.failOperation(AudioOperation::destroyAggregateDevice, -51, FaultRepeat::once);
         },
         "Audio cleanup failed (detach: -50, device: -51). Quit and reopen Tonlark.", 2},
        {"tap and listener survive",
         [](auto& w) {
             // Neither a tap nor a listener reads the records, so these leftovers do not keep
             // them.
             w.failOperation(AudioOperation::removePropertyListener, -52, FaultRepeat::once);
             w.failOperation(AudioOperation::destroyProcessTap, -53, FaultRepeat::once);
         },
         "Audio cleanup failed (listener: -52, tap: -53). Quit and reopen Tonlark.", 0},
        {"the device vanished first", [this](auto& w) { w.unplugDevice(speakers); }, std::nullopt, 0},
        {"the listeners' objects are gone",
         [](auto& w) { w.failOperation(AudioOperation::removePropertyListener, Code::badObject); }, std::nullopt,
         0},
    };
    for (const auto& c : cases) {
        // A new system for each case, as objects that survive one case would show up in the next.
        SimulatedAudioSystem world(scenario(BufferLayout::interleaved));
        ProcessMonitor session(world, options({world.processWithPID(100)}, world.deviceWithUID("spk")));
        world.advance(2);
        // The count runs across sessions and one of the cases raises it by two, so each case
        // compares with its own starting value.
        const std::size_t before = ProcessMonitor::retainedRecordCount();
        // The case that unplugs the device reads this member when it runs, so it has to hold the
        // number from this system before the fault is applied.
        speakers = world.deviceWithUID("spk");
        c.fault(world);
        EXPECT_EQ(session.stop(), c.message) << c.name;
        EXPECT_EQ(ProcessMonitor::retainedRecordCount() - before, c.retained) << c.name;
        EXPECT_EQ(session.gain(), nullptr);
        EXPECT_EQ(session.meter(), nullptr);
        // The session forgets its objects even when destroying them failed. That is why the second
        // stop finds nothing and does not try again.
        EXPECT_EQ(session.tap(), kAudioNoObject);
        EXPECT_EQ(session.aggregate(), kAudioNoObject);
        EXPECT_FALSE(session.ioProc());
        EXPECT_TRUE(session.routeListeners().empty());
        EXPECT_EQ(session.stop(), std::nullopt) << c.name;  // a second stop finds nothing
        // A procedure that could not be destroyed is still registered. Its call count must stand
        // still, which shows that the device was stopped even though the detach failed.
        const auto calls = world.ioProcs().empty() ? 0 : world.ioProcs()[0].calls;
        world.advance(3);
        if (!world.ioProcs().empty()) {
            EXPECT_EQ(world.ioProcs()[0].calls, calls);  // stopped: never runs again
        }
    }
}

TEST_F(Sessions, ValidateRouteNamesAChangedOutputBeforeAnythingElse) {
    struct Case {
        const char* name;
        std::function<void(SimulatedAudioSystem&, ProcessMonitor&)> change;
        // Empty when the route must still be accepted.
        std::optional<AudioFailure> expected;
    };
    const AudioObjectID dsp = display;
    const char* changed = "Audio output changed; control released";
    const Case cases[] = {
        {"nothing changed", [](auto&, auto&) {}, std::nullopt},
        // The application follows the default output to the display, which alone would fail the
        // process check: the changed output is the reason given.
        {"default output", [dsp](auto& w, auto&) { w.setDefaultOutput(dsp); }, AudioFailure(changed, -1)},
        // The aggregate's streams follow the new rate, which alone would fail the stream check.
        {"output rate", [this](auto& w, auto&) { w.setNominalSampleRate(speakers, 44100); },
         AudioFailure(changed, -1)},
        {"application moved", [this, dsp](auto& w, auto&) { w.setProcessOutputDevices(a, {dsp}); },
         AudioFailure(
             "This app uses a separate audio output; control supports the system default output only", -1)},
        {"stream format",
         [](auto& w, ProcessMonitor& s) {
             // Changes the aggregate's own stream and leaves the output device alone, so the
             // stream check is the one that has to object.
             w.setStreamFormat(w.streams(s.aggregate(), AudioScope::output)[0],
                               AudioStreamDescription::float32(48000, 1, true));
         },
         AudioFailure("Control requires exactly two channels and no microphone input", kDat)},
        {"default output unreadable",
         [](auto& w, auto&) {
             // When the default output cannot be read, the failed read itself is reported, not a
             // changed output.
             w.failProperty(AudioFaultTarget::of(kAudioSystemObject), Sel::defaultOutputDevice, -50);
         },
         AudioFailure("Read audio property", -50)},
        // Last, as the speakers stay gone. The old output's rate cannot be read any more.
        {"default output unplugged", [this](auto& w, auto&) { w.unplugDevice(speakers); },
         AudioFailure(changed, -1)},
    };
    for (const auto& c : cases) {
        audio.clearFaults();
        audio.setDefaultOutput(speakers);
        audio.setNominalSampleRate(speakers, 48000);
        audio.setProcessOutputDevices(a, {});
        // Each case gets a new session, started after the state has been put back.
        auto session = controlled({a}, speakers);
        c.change(audio, *session);
        // The first case expects no failure, so the test catches by hand. When a failure was
        // expected but none came, the check after the call reports it.
        try {
            session->validateRoute();
            EXPECT_FALSE(c.expected) << c.name;
        } catch (const AudioFailure& f) {
            EXPECT_EQ(std::optional<AudioFailure>(f), c.expected) << c.name;
        }
        // The session is destroyed at the end of this round, so the faults go first and its
        // teardown runs undisturbed.
        audio.clearFaults();
    }
}

// The output's own stream format changing (not only its rate) reaches the aggregate device:
// the session hears of it and no longer passes its route check.
TEST_F(Sessions, AnOutputFormatChangeFlagsTheSessionAndFailsItsRoute) {
    AudioStreamDescription integer = AudioStreamDescription::float32(48000, 2, true);
    integer.formatFlags = AudioFormat::flagSignedInteger | AudioFormat::flagPacked;
    // Both formats keep 48000 Hz, so the refusal cannot come from the rate check. The channel
    // count and the sample type each have their own text.
    const struct {
        const char* name;
        AudioStreamDescription format;
        AudioFailure expected;
    } cases[] = {
        {"mono", AudioStreamDescription::float32(48000, 1, true),
         AudioFailure("Control requires exactly two channels and no microphone input", kDat)},
        {"integer samples", integer, AudioFailure("Control requires matching stereo Float32 streams", kDat)},
    };
    // A stream of the speakers themselves, not of the aggregate; the change has to pass through to
    // the aggregate to be noticed.
    const AudioObjectID stream = audio.streams(speakers, AudioScope::output).at(0);
    for (const auto& c : cases) {
        // Puts back the stereo format that the last case changed, and empties the queue before a
        // new session starts.
        audio.setStreamFormat(stream, AudioStreamDescription::float32(48000, 2, true));
        audio.drainMainQueue();
        auto session = controlled({a}, speakers);
        audio.setStreamFormat(stream, c.format);
        audio.drainMainQueue();
        EXPECT_TRUE(session->routeChanged()) << c.name;
        EXPECT_EQ(testing::failureOf([&] { session->validateRoute(); }), c.expected) << c.name;
        EXPECT_EQ(session->stop(), std::nullopt) << c.name;
    }
}

TEST_F(Sessions, RouteListenersFlagTheSessionOnTheMainThreadOnly) {
    auto session = controlled({a}, speakers);
    audio.setNominalSampleRate(speakers, 44100);
    EXPECT_FALSE(session->routeChanged());  // delivered on the main queue, not inline
    audio.drainMainQueue();
    EXPECT_TRUE(session->routeChanged());

    // A notification already queued runs even though its listener was removed since (as on a
    // real server); for a session that is gone by then it does nothing.
    auto other = controlled({b}, display);
    audio.setDefaultOutput(display);
    EXPECT_EQ(other->stop(), std::nullopt);
    // The session is destroyed while its notification still waits. The block has to notice that
    // and must not touch the freed object.
    other.reset();
    // Makes sure something really was waiting; otherwise draining would prove nothing.
    EXPECT_GT(audio.pendingMainQueue(), 0u);
    EXPECT_GT(audio.drainMainQueue(), 0u);

    EXPECT_EQ(session->stop(), std::nullopt);
    expectNothingLeft();  // every listener was removed with the block it was added with
    audio.setDefaultOutput(speakers);
    // Another change of output queues nothing, as no listener is left.
    EXPECT_EQ(audio.drainMainQueue(), 0u);
}

// The owner is told when the teardown of a session it let go without stopping failed.
TEST_F(Sessions, DroppingALiveSessionReportsAFailedTeardown) {
    std::vector<std::string> reported;
    auto o = options({a});
    // The callback holds a reference to the list above, which therefore has to outlive the
    // sessions.
    o.teardownFailed = [&](const std::string& m) { reported.push_back(m); };
    // Passes a copy of the options, as the same ones start the second session below.
    auto session = std::make_unique<ProcessMonitor>(audio, o);
    audio.failOperation(AudioOperation::destroyProcessTap, -53, FaultRepeat::once);
    // The destructor has no return value, so a failed teardown can reach the owner only through
    // the callback.
    session.reset();
    EXPECT_EQ(reported, std::vector<std::string>{"Audio cleanup failed (tap: -53). Quit and reopen Tonlark."});

    // Stopped first, the session has nothing left to report when it goes.
    session = std::make_unique<ProcessMonitor>(audio, o);
    audio.failOperation(AudioOperation::destroyProcessTap, -53, FaultRepeat::once);
    // Here the failure comes back as the result of stop. The callback is not used as well, so the
    // list keeps its single entry.
    EXPECT_TRUE(session->stop());
    session.reset();
    EXPECT_EQ(reported.size(), 1u);
    // Each of the two sessions left its tap behind, so the test destroys both.
    for (AudioObjectID tap : audio.liveTaps()) audio.destroyProcessTap(tap);
}

TEST_F(Sessions, DroppingALiveSessionStopsIt) {
    {
        // Neither session is stopped by hand; leaving the block has to release everything they
        // hold.
        auto session = controlled({a}, speakers);
        auto meter = metering({b});
        // The metering session on b mutes nothing, so a is the only process silenced.
        EXPECT_EQ(audio.mutedProcesses(), std::vector<AudioObjectID>{a});
    }
    expectNothingLeft();
    // Both applications are heard directly again: the root of 0.501 squared plus 0.251 squared is
    // about 0.561, and times 0.707 that is about 0.396.
    EXPECT_NEAR(play(speakers).rms[0], std::sqrt(kLoud * kLoud + kQuiet * kQuiet) * kSineRms, 2e-3);
}

}  // namespace
}  // namespace tonlark
