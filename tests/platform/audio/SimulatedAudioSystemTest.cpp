/*
 * Runs the simulated audio system by hand and checks what a client of the audio interface would
 * see: properties, taps, aggregate devices, IO cycles, listeners and injected faults. Most tests
 * start from the World fixture, with two devices and two tones of known level, so expected peaks
 * and RMS values can be worked out. Sound moves when advance runs cycles, and listener blocks wait
 * until the main queue is drained or a dispatcher runs them. A session is built as tap, aggregate
 * device, IO procedure, start, and is taken down in reverse.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>

#include "platform/audio/AudioProbe.h"
#include "platform/audio/SimulatedAudioSystem.h"

namespace tonlark {
namespace {

using namespace tonlark::testing;
namespace Sel = AudioSelector;
namespace Code = AudioStatusCode;

// Amplitudes follow from 10^(dB / 20): -6 gives 0.5012 and -12 gives 0.2512. They have to match
// the levels that scenario() gives its two tones.
constexpr float kLoud = 0.5011872f;   // -6 dBFS
constexpr float kQuiet = 0.2511886f;  // -12 dBFS
// The RMS of a sine is its peak divided by the square root of 2.
constexpr float kSineRms = 0.70710678f;

// Streams and rate keep the defaults of AudioDeviceSpec, which the tests below see as one
// interleaved stereo output at 48000 Hz. An empty volumes list gives a device without a volume
// property.
AudioDeviceSpec device(std::string uid, std::string name, std::vector<AudioVolumeSpec> volumes) {
    AudioDeviceSpec d;
    d.uid = std::move(uid);
    d.name = std::move(name);
    d.volumes = std::move(volumes);
    return d;
}

// The level is in decibels, while the tests compare linear amplitudes. Output devices are not set
// here; such a process is found playing on the default output.
AudioProcessSpec tone(std::int32_t pid, std::string bundle, double frequency, double levelDB) {
    AudioProcessSpec p;
    p.pid = pid;
    p.bundleID = std::move(bundle);
    p.sound.kind = SoundSpec::Kind::tone;
    p.sound.frequency = frequency;
    p.sound.levelDB = levelDB;
    return p;
}

// The tests share object ids looked up once by UID and pid. GoogleTest builds a new fixture for
// each test, so devices unplugged or processes ended in one do not affect another.
class World : public ::testing::Test {
protected:
    World() : audio(scenario()) {
        speakers = audio.deviceWithUID("spk");
        display = audio.deviceWithUID("dsp");
        a = audio.processWithPID(100);
        b = audio.processWithPID(200);
    }

    // Static, because the constructor calls it to initialise audio, before the other members are
    // set up.
    static AudioScenario scenario(BufferLayout layout = BufferLayout::interleaved) {
        AudioScenario s;
        s.aggregateLayout = layout;
        // The speakers' volume is element 0, settable and at 1.0, so tones arrive there at their
        // full level until a test changes it. The display has no volume at all.
        s.devices = {device("spk", "Speakers", {AudioVolumeSpec{0, true, 1.0f}}),
                     device("dsp", "Display", {})};
        s.processes = {tone(100, "com.example.a", 1000, -6), tone(200, "com.example.b", 250, -12)};
        return s;
    }

    // A tap of `processes` and an aggregate device reading it (with `output` as sub-device
    // when given), with a started pass-through IO procedure.
    struct Session {
        AudioObjectID tap = 0, aggregate = 0;
        AudioDeviceIOProcID io{};
    };
    // Uses EXPECT rather than ASSERT because it returns a value, so a failed step is reported and
    // the later steps still run. The client's address is handed to the IO procedure, so the client
    // must outlive the session.
    Session open(ProcessTapDescription tapDescription, PassThrough& client,
                 std::optional<std::string> output = {}) {
        Session s;
        tapDescription.name = "test tap";
        EXPECT_EQ(audio.createProcessTap(tapDescription, s.tap), 0);
        AggregateDeviceDescription agg;
        agg.name = "test";
        // The tap's UUID links the two objects: it makes the aggregate's UID distinct for each tap
        // and, in the taps list below, names the tap to read.
        agg.uid = "test." + tapDescription.uuid;
        agg.isPrivate = true;
        agg.tapAutoStart = true;
        agg.taps = {{tapDescription.uuid, true}};
        if (output) {
            agg.master = *output;
            // The numbers are channels in and channels out: none of the device's inputs join, so
            // the tap is the sole input, and two of its output channels are used.
            agg.subDevices = {{*output, 0u, 2u}};
        }
        EXPECT_EQ(audio.createAggregateDevice(agg, s.aggregate), 0);
        EXPECT_EQ(audio.createIOProcID(s.aggregate, passThroughIOProc, &client, s.io), 0);
        EXPECT_EQ(audio.startDevice(s.aggregate, s.io), 0);
        return s;
    }
    // Undoes open() step by step in reverse. Each call must succeed, so this does not suit a
    // session whose output device was unplugged.
    void close(const Session& s) {
        EXPECT_EQ(audio.stopDevice(s.aggregate, s.io), 0);
        EXPECT_EQ(audio.destroyIOProcID(s.aggregate, s.io), 0);
        EXPECT_EQ(audio.destroyAggregateDevice(s.aggregate), 0);
        EXPECT_EQ(audio.destroyProcessTap(s.tap), 0);
    }

    SimulatedAudioSystem::PlayedSound play(AudioObjectID device, int cycles = 40) {
        // Takes and drops whatever was played earlier, so the result covers these cycles alone.
        // The default of 40 cycles at 512 frames is 20480 frames, about 0.43 s at 48000 Hz.
        audio.takePlayed(device);
        audio.advance(static_cast<std::uint64_t>(cycles));
        return audio.takePlayed(device);
    }

    SimulatedAudioSystem audio;
    AudioObjectID speakers = 0, display = 0, a = 0, b = 0;
};

TEST_F(World, AnswersTheSystemDeviceAndProcessProperties) {
    // This program is a process of the simulated world too, listed after the two from the
    // scenario.
    EXPECT_EQ(readIDs(audio, kAudioSystemObject, Sel::processObjectList),
              (std::vector<AudioObjectID>{a, b, audio.selfProcess()}));
    EXPECT_EQ(readIDs(audio, kAudioSystemObject, Sel::devices),
              (std::vector<AudioObjectID>{speakers, display}));
    EXPECT_EQ(readU32(audio, kAudioSystemObject, Sel::defaultOutputDevice), speakers);

    EXPECT_EQ(readString(audio, speakers, Sel::deviceUID), "spk");
    EXPECT_EQ(readString(audio, display, Sel::name), "Display");
    EXPECT_EQ(readF64(audio, speakers, Sel::nominalSampleRate), 48000.0);
    EXPECT_EQ(readU32(audio, speakers, Sel::isAlive), 1u);
    const auto out = readIDs(audio, speakers, Sel::streams, AudioScope::output);
    ASSERT_EQ(out.size(), 1u);
    // Streams are listed by scope, so an output device gives an empty list for input rather than
    // an error.
    EXPECT_TRUE(readIDs(audio, speakers, Sel::streams, AudioScope::input).empty());
    EXPECT_EQ(readFormat(audio, out[0]), AudioStreamDescription::float32(48000, 2, true));

    EXPECT_EQ(readU32(audio, a, Sel::processPID), 100u);
    EXPECT_EQ(readU32(audio, a, Sel::processIsRunningOutput), 1u);
    EXPECT_EQ(readString(audio, a, Sel::processBundleID), "com.example.a");
    EXPECT_EQ(readIDs(audio, a, Sel::processDevices, AudioScope::output),
              std::vector<AudioObjectID>{speakers});
    EXPECT_EQ(readU32(audio, audio.selfProcess(), Sel::processPID), static_cast<std::uint32_t>(::getpid()));

    std::uint32_t value = 0, size = 4;
    // An object that does not exist and an existing object without the property give different
    // codes, and callers can tell the two apart.
    EXPECT_EQ(audio.getPropertyData(999, {Sel::processPID}, size, &value), Code::badObject);
    EXPECT_EQ(audio.getPropertyData(a, {Sel::nominalSampleRate}, size, &value), Code::unknownProperty);
    EXPECT_FALSE(audio.hasProperty(a, {Sel::nominalSampleRate}));
    EXPECT_TRUE(audio.hasProperty(a, {Sel::processPID}));
}

TEST_F(World, BundleIdentifiersCanBeMissingFailingOrEmpty) {
    // Four outcomes have to stay distinct: a value, a null string (which readString gives as
    // "<null>"), an empty string, and a failed read, which gives no value.
    struct Case {
        std::optional<std::string> bundle;
        bool fails;
        std::optional<std::string> read;
    } cases[] = {
        {"com.x", false, "com.x"}, {std::nullopt, false, "<null>"}, {"", false, ""}, {"com.x", true, {}}};
    std::int32_t pid = 300;
    for (const auto& c : cases) {
        // Counting up first gives each added process its own pid, 301 to 304, clear of the
        // fixture's 100 and 200.
        AudioProcessSpec p = tone(++pid, "", 100, -20);
        p.bundleID = c.bundle;
        p.bundleIDReadFails = c.fails;
        EXPECT_EQ(readString(audio, audio.addProcess(p), Sel::processBundleID), c.read) << pid;
    }
}

TEST_F(World, ReadsReturnWhatFitsAndMayComeBackShorter) {
    AudioObjectID ids[3] = {};
    // size goes in as the room available and comes back as the bytes written. Four bytes hold one
    // id, so a list of three is cut to its first entry without an error.
    std::uint32_t size = 4;
    ASSERT_EQ(audio.getPropertyData(kAudioSystemObject, {Sel::processObjectList}, size, ids), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(ids[0], a);

    std::uint32_t needed = 0;
    ASSERT_EQ(audio.getPropertyDataSize(kAudioSystemObject, {Sel::processObjectList}, needed), 0);
    // Three processes at 4 bytes per id.
    EXPECT_EQ(needed, 12u);
    // Acts like a list that shrinks between asking for its size and reading it. The limit of 6
    // bytes is rounded down to one whole id, so a reader must go by the returned size, not the
    // size it asked for.
    audio.shortenProperty(AudioFaultTarget::of(kAudioSystemObject), Sel::processObjectList, 6,
                          FaultRepeat::once);
    size = needed;
    ASSERT_EQ(audio.getPropertyData(kAudioSystemObject, {Sel::processObjectList}, size, ids), 0);
    EXPECT_EQ(size, 4u);  // whole ids only

    double rate = 0;
    size = 4;
    // Unlike a list, a single value is not cut to fit: a double needs 8 bytes, and offering 4 is
    // an error.
    EXPECT_EQ(audio.getPropertyData(speakers, {Sel::nominalSampleRate}, size, &rate), Code::badPropertySize);

    // A shortened scalar writes only the bytes it reports; a shortened string none at all.
    unsigned char bytes[8];
    // The fill marks bytes that were not written. The first three bytes of 48000.0 are zero on a
    // little-endian machine, so they cannot be mistaken for it.
    std::fill(std::begin(bytes), std::end(bytes), 0xAA);
    audio.shortenProperty(AudioFaultTarget::of(speakers), Sel::nominalSampleRate, 3, FaultRepeat::once);
    size = 8;
    ASSERT_EQ(audio.getPropertyData(speakers, {Sel::nominalSampleRate}, size, bytes), 0);
    EXPECT_EQ(size, 3u);
    const double full = 48000;
    EXPECT_EQ(std::memcmp(bytes, &full, 3), 0);
    EXPECT_TRUE(std::all_of(bytes + 3, bytes + 8, [](unsigned char c) { return c == 0xAA; }));
    AudioStringRef name = nullptr;
    size = sizeof name;
    // Four bytes cannot hold a string reference on a 64-bit platform, so nothing is written and
    // name keeps its null. Status 0 alone does not mean that a string arrived.
    audio.shortenProperty(AudioFaultTarget::of(speakers), Sel::name, 4, FaultRepeat::once);
    ASSERT_EQ(audio.getPropertyData(speakers, {Sel::name}, size, &name), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(name, nullptr);
}

TEST_F(World, ProcessesPlayToTheirDevicesThroughTheDeviceVolume) {
    // Moving b away leaves the speakers with one tone, so the peak is that tone's amplitude and
    // not a mixture.
    audio.setProcessOutputDevices(b, {display});
    // Capturing has to be switched on before the cycles run. It keeps the newest 1000 frames,
    // while the peak and RMS from play() cover all 40 cycles.
    audio.captureOutput(speakers, 1000);
    auto played = play(speakers);
    const auto captured = audio.capturedOutput(speakers);
    ASSERT_EQ(captured.size(), 2000u);  // the last 1000 frames, left and right
    EXPECT_NEAR(*std::max_element(captured.begin(), captured.end()), kLoud, 1e-3);
    EXPECT_EQ(captured[0], captured[1]);  // a centred tone
    EXPECT_NEAR(played.peak[0], kLoud, 1e-3);
    // 0.5012 * 0.7071 is about 0.354.
    EXPECT_NEAR(played.rms[1], kLoud * kSineRms, 2e-3);
    EXPECT_EQ(played.frames, 40u * audio.framesPerCycle());
    EXPECT_NEAR(play(display).peak[0], kQuiet, 1e-3);

    const float half = 0.5f;
    // The scalar multiplies the amplitude directly: 0.5 turns a peak of 0.501 into 0.251.
    EXPECT_EQ(audio.setPropertyData(speakers, {Sel::volumeScalar, AudioScope::output}, 4, &half), 0);
    EXPECT_NEAR(play(speakers).peak[0], kLoud * half, 1e-3);

    bool settable = true;
    EXPECT_FALSE(audio.hasProperty(display, {Sel::volumeScalar, AudioScope::output}));
    // A volume on channel element 1 that is present but fixed. The property can be asked about,
    // yet settable comes back false and a write is refused.
    AudioDeviceSpec fixed = device("fixed", "Fixed", {AudioVolumeSpec{1, false, 0.8f}});
    const AudioObjectID f = audio.addDevice(fixed);
    ASSERT_EQ(audio.isPropertySettable(f, {Sel::volumeScalar, AudioScope::output, 1}, settable), 0);
    EXPECT_FALSE(settable);
    EXPECT_EQ(audio.setPropertyData(f, {Sel::volumeScalar, AudioScope::output, 1}, 4, &half),
              Code::illegalOperation);
}

TEST_F(World, AnUnmutedTapHearsItsProcessesAndChangesNothing) {
    audio.setProcessOutputDevices(b, {display});
    PassThrough client;
    // No output device is given, so the aggregate has the tap as input and renders nowhere. The
    // speakers' sound is then the process's own.
    const Session s = open(ProcessTapDescription::stereoMixdown({a}), client);
    const auto played = play(speakers, 10);
    EXPECT_NEAR(played.peak[0], kLoud, 1e-3);
    // The IO procedure runs once per cycle.
    EXPECT_EQ(client.calls.load(), 10u);
    EXPECT_NEAR(client.inputPeak.load(), kLoud, 1e-3);
    EXPECT_TRUE(audio.mutedProcesses().empty());
    close(s);
}

TEST_F(World, MutedWhenTappedSilencesTheSourceWhileTheTapIsRead) {
    audio.setProcessOutputDevices(b, {display});
    PassThrough client;
    // Halving the sound tells the two sources apart: the client's render alone peaks near 0.251,
    // while an unmuted original would bring the speakers to 0.501 or more.
    client.gain = 0.5f;
    auto description = ProcessTapDescription::stereoMixdown({a});
    description.muteBehavior = TapMuteBehavior::mutedWhenTapped;
    const Session s = open(description, client, "spk");
    // The mute holds as soon as the device is started, before any cycle has run.
    EXPECT_EQ(audio.mutedProcesses(), std::vector<AudioObjectID>{a});
    const auto played = play(speakers, 20);
    EXPECT_NEAR(played.peak[0], kLoud * 0.5f, 1e-3);    // only the rendered sound
    EXPECT_NEAR(client.inputPeak.load(), kLoud, 1e-3);  // the tap hears it before the mute
    // While the IO procedure renders to the speakers, this program's own process counts as running
    // output there, just like the others.
    EXPECT_EQ(readIDs(audio, audio.selfProcess(), Sel::processDevices, AudioScope::output),
              std::vector<AudioObjectID>{speakers});
    EXPECT_EQ(readU32(audio, audio.selfProcess(), Sel::processIsRunningOutput), 1u);

    // Stopping lifts the mute although the tap still exists: what silences the source is the tap
    // being read, not its creation.
    ASSERT_EQ(audio.stopDevice(s.aggregate, s.io), 0);
    EXPECT_TRUE(audio.mutedProcesses().empty());
    EXPECT_NEAR(play(speakers, 5).peak[0], kLoud, 1e-3);
    // Started again so that close(), which stops the device first, finds it running.
    ASSERT_EQ(audio.startDevice(s.aggregate, s.io), 0);
    close(s);
    EXPECT_TRUE(audio.mutedProcesses().empty());
    EXPECT_TRUE(audio.liveTaps().empty());
    EXPECT_TRUE(audio.aggregateDevices().empty());
    EXPECT_TRUE(audio.ioProcs().empty());
}

// A tap of a device's stream covers everything playing there except what it excludes; the
// sound this program renders counts as its own process, so a tap that does not exclude it
// silences its own render as well.
TEST_F(World, ADeviceTapCoversEverythingButTheExcludedProcesses) {
    // Tones of different frequency add by power, not by amplitude: sqrt(0.5012^2 + 0.2512^2) is
    // 0.561, and times 0.7071 it gives an RMS of 0.396.
    const float both = std::sqrt(kLoud * kLoud + kQuiet * kQuiet) * kSineRms;
    struct Case {
        bool excludeSelf;
        float rms;
    } cases[] = {{true, both}, {false, kQuiet * kSineRms}};
    // With this program excluded, a is muted but returns through the client's render beside the
    // untouched b, giving 0.396. Without the exclusion the render is muted as well and b alone
    // remains, at 0.178.
    for (const auto& c : cases) {
        PassThrough client;
        std::vector<AudioObjectID> excluded{b};
        if (c.excludeSelf) excluded.push_back(audio.selfProcess());
        auto description = ProcessTapDescription::excluding(excluded, "spk", 0);
        description.muteBehavior = TapMuteBehavior::mutedWhenTapped;
        const Session s = open(description, client, "spk");
        // Looks at the first entry only, since this program's own process may be muted too in the
        // second case.
        EXPECT_EQ(audio.mutedProcesses().front(), a);
        EXPECT_NEAR(play(speakers, 40).rms[0], c.rms, 3e-3) << c.excludeSelf;
        close(s);
    }
}

TEST_F(World, IOBuffersFollowTheLayoutOfTheDevice) {
    for (const BufferLayout layout : {BufferLayout::interleaved, BufferLayout::separate}) {
        const bool interleaved = layout == BufferLayout::interleaved;
        PassThrough client;
        const Session s = open(ProcessTapDescription::stereoMixdown({a}), client, "spk");
        // The layout changes on a device that is already started, before its first cycle. Both the
        // stream formats and the buffers must follow it.
        audio.setDeviceLayout(s.aggregate, layout);
        for (const auto scope : {AudioScope::input, AudioScope::output}) {
            const auto ids = readIDs(audio, s.aggregate, Sel::streams, scope);
            ASSERT_EQ(ids.size(), 1u);
            EXPECT_EQ(readFormat(audio, ids[0]), AudioStreamDescription::float32(48000, 2, interleaved));
        }
        audio.advance(1);
        // Interleaved stereo is one buffer of two channels; the separate layout is two buffers of
        // one channel each.
        EXPECT_EQ(client.inputBuffers.load(), interleaved ? 1u : 2u);
        EXPECT_EQ(client.outputBuffers.load(), interleaved ? 1u : 2u);
        EXPECT_EQ(client.inputChannelsFirst.load(), interleaved ? 2u : 1u);
        close(s);
    }
}

TEST_F(World, ListenersRunOnTheMainQueueAndAreRemovedByTheBlockThatWasAdded) {
    int first = 0, second = 0;
    std::vector<AudioPropertyAddress> seen;
    // One address serves for adding, for removing and for the comparison with what the listener
    // receives.
    const AudioPropertyAddress address{Sel::defaultOutputDevice};
    auto block1 = makeAudioPropertyListenerBlock([&](AudioObjectID object, const auto& addresses) {
        EXPECT_EQ(object, kAudioSystemObject);
        seen = addresses;
        ++first;
    });
    auto block2 = makeAudioPropertyListenerBlock([&](AudioObjectID, const auto&) { ++second; });
    ASSERT_EQ(audio.addPropertyListenerBlock(kAudioSystemObject, address, block1), 0);
    ASSERT_EQ(audio.addPropertyListenerBlock(kAudioSystemObject, address, block2), 0);

    audio.setDefaultOutput(display);
    EXPECT_EQ(first, 0);  // nothing runs before the main queue does
    // The result counts the blocks that ran: one change, two listeners.
    EXPECT_EQ(audio.drainMainQueue(), 2u);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(seen, std::vector<AudioPropertyAddress>{address});

    // A block made anew does not match one that was added, even for the same object and address.
    // Code that wants to remove a listener has to keep the block it registered.
    auto lookalike = makeAudioPropertyListenerBlock([&](AudioObjectID, const auto&) { ++first; });
    EXPECT_NE(audio.removePropertyListenerBlock(kAudioSystemObject, address, lookalike), 0);
    audio.setDefaultOutput(speakers);  // queued for both...
    EXPECT_EQ(audio.removePropertyListenerBlock(kAudioSystemObject, address, block1), 0);
    audio.drainMainQueue();  // ...and, handed over already, block1 still runs once removed
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(audio.listeners().size(), 1u);
    audio.setDefaultOutput(display);
    // Two changes before one drain are not merged: the remaining listener runs twice, going from 2
    // to 4, although the default ends where it began.
    audio.setDefaultOutput(speakers);
    audio.drainMainQueue();  // later changes no longer reach it
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 4);

    std::vector<std::function<void()>> posted;
    // With a dispatcher set, work is handed to it instead of waiting for drainMainQueue. The
    // dispatcher refers to posted, so no change may be made once that list is gone.
    audio.setMainDispatcher([&](std::function<void()> work) { posted.push_back(std::move(work)); });
    audio.setDefaultOutput(display);
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    EXPECT_EQ(second, 5);
}

TEST_F(World, UnpluggingRemovesTheDeviceAndStopsAggregatesBuiltOnIt) {
    int alive = 0, defaults = 0;
    auto onAlive = makeAudioPropertyListenerBlock([&](AudioObjectID, const auto&) { ++alive; });
    auto onDefault = makeAudioPropertyListenerBlock([&](AudioObjectID, const auto&) { ++defaults; });
    audio.addPropertyListenerBlock(speakers, {Sel::isAlive}, onAlive);
    audio.addPropertyListenerBlock(kAudioSystemObject, {Sel::defaultOutputDevice}, onDefault);
    PassThrough client;
    auto description = ProcessTapDescription::stereoMixdown({a});
    description.muteBehavior = TapMuteBehavior::mutedWhenTapped;
    const Session s = open(description, client, "spk");
    // Looked up while the device exists; the id is needed later to show that calls on its stream
    // fail as well.
    const AudioObjectID speakerStream = audio.streams(speakers, AudioScope::output).at(0);
    audio.advance(3);

    audio.unplugDevice(speakers);
    audio.drainMainQueue();
    // The device's own listener still hears of its end, although the device can no longer be read
    // by the time the queue is drained.
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(audio.defaultOutput(), display);
    // The aggregate stays listed after losing its output device, but it no longer runs. Its owner
    // still has to destroy it.
    EXPECT_EQ(readIDs(audio, kAudioSystemObject, Sel::devices),
              (std::vector<AudioObjectID>{display, s.aggregate}));
    EXPECT_FALSE(readString(audio, speakers, Sel::deviceUID).has_value());
    // Processes that played to the unplugged device move to the new default output, which is why
    // both tones are heard on the display below.
    EXPECT_EQ(readIDs(audio, a, Sel::processDevices, AudioScope::output),
              std::vector<AudioObjectID>{display});

    audio.advance(3);
    EXPECT_EQ(client.calls.load(), 3u);  // the aggregate device no longer runs...
    EXPECT_TRUE(audio.mutedProcesses().empty());
    EXPECT_NEAR(play(display).rms[0], std::sqrt(kLoud * kLoud + kQuiet * kQuiet) * kSineRms,
                3e-3);  // nothing muted
    // After the unplug, stopping and removing the IO procedure fail while destroying the aggregate
    // and the tap succeeds. Cleanup therefore has to go on past the first two errors, or both
    // objects would be left behind.
    EXPECT_EQ(audio.stopDevice(s.aggregate, s.io), Code::badDevice);
    EXPECT_EQ(audio.destroyIOProcID(s.aggregate, s.io), Code::badDevice);
    EXPECT_EQ(audio.destroyAggregateDevice(s.aggregate), 0);
    EXPECT_EQ(audio.destroyProcessTap(s.tap), 0);
    // Listener calls on the device that has gone fail like its reads, and its listeners are gone.
    EXPECT_EQ(audio.removePropertyListenerBlock(speakers, {Sel::isAlive}, onAlive), Code::badObject);
    EXPECT_EQ(audio.addPropertyListenerBlock(speakers, {Sel::isAlive}, onAlive), Code::badObject);
    EXPECT_EQ(audio.addPropertyListenerBlock(speakerStream, {Sel::virtualFormat}, onAlive), Code::badObject);
    EXPECT_EQ(audio.listeners().size(), 1u);  // the default output's
    EXPECT_TRUE(audio.ioProcs().empty());
}

TEST_F(World, ExitedProcessesFallSilentAndTheirReadsFail) {
    audio.exitProcess(a);
    // A process can be gone and still appear in the list, so an id taken from the list may fail on
    // its first read.
    audio.exitProcess(b, /*stillListed=*/true);
    EXPECT_EQ(readIDs(audio, kAudioSystemObject, Sel::processObjectList),
              (std::vector<AudioObjectID>{b, audio.selfProcess()}));
    std::uint32_t pid = 0, size = 4;
    EXPECT_EQ(audio.getPropertyData(a, {Sel::processPID}, size, &pid), Code::badObject);
    EXPECT_EQ(audio.getPropertyData(b, {Sel::processIsRunningOutput}, size, &pid), Code::badObject);
    EXPECT_EQ(play(speakers).peak[0], 0.0f);
    // Two exited processes and this program itself.
    EXPECT_EQ(audio.processTable().size(), 3u);  // the table still describes them
}

TEST_F(World, SoundPatternsSwitchTheRunningOutputFlag) {
    SoundSpec pattern;
    pattern.levelDB = -6;
    // Half a second on, half a second off. With 512 frames at 48000 Hz a cycle lasts about 10.7
    // ms, so 50 cycles end at 0.533 s and 40 more at 0.96 s, just before the sound returns.
    pattern.pattern = SoundSpec::Pattern{0.5, 0.5, 0};
    audio.setProcessSound(a, pattern);
    // The display takes b, whose steady tone would otherwise fill the silent half.
    audio.setProcessOutputDevices(b, {display});
    EXPECT_EQ(readU32(audio, a, Sel::processIsRunningOutput), 1u);
    EXPECT_GT(play(speakers, 50).peak[0], 0.4f);                    // on until 0.5 s
    EXPECT_EQ(readU32(audio, a, Sel::processIsRunningOutput), 0u);  // at 0.53 s
    EXPECT_EQ(play(speakers, 40).peak[0], 0.0f);                    // 0.53 ... 0.96 s: off
    // The flag set by hand wins over the pattern, which is still in its silent half at 0.96 s.
    audio.setProcessRunningOutput(a, true);
    EXPECT_EQ(readU32(audio, a, Sel::processIsRunningOutput), 1u);
}

TEST_F(World, RateChangesReachStreamsAggregatesAndTheirListeners) {
    PassThrough client;
    const Session s = open(ProcessTapDescription::stereoMixdown({a}), client, "spk");
    int rates = 0, formats = 0;
    auto onRate = makeAudioPropertyListenerBlock([&](AudioObjectID, const auto&) { ++rates; });
    auto onFormat = makeAudioPropertyListenerBlock([&](AudioObjectID, const auto&) { ++formats; });
    // The rate is set on the speakers, but the second listener sits on the aggregate's own output
    // stream, so it runs only if the change is passed on.
    const auto aggStreams = readIDs(audio, s.aggregate, Sel::streams, AudioScope::output);
    audio.addPropertyListenerBlock(speakers, {Sel::nominalSampleRate}, onRate);
    audio.addPropertyListenerBlock(aggStreams[0], {Sel::virtualFormat}, onFormat);

    bool settable = false;
    ASSERT_EQ(audio.isPropertySettable(speakers, {Sel::nominalSampleRate}, settable), 0);
    EXPECT_TRUE(settable);
    const double rate = 44100;
    ASSERT_EQ(audio.setPropertyData(speakers, {Sel::nominalSampleRate}, 8, &rate), 0);
    // A refused rate leaves the old one in place and tells no listener: after the drain both
    // counts are still 1, from the accepted change.
    const double bad = 1;
    EXPECT_EQ(audio.setPropertyData(speakers, {Sel::nominalSampleRate}, 8, &bad), Code::illegalOperation);
    audio.drainMainQueue();
    EXPECT_EQ(rates, 1);
    EXPECT_EQ(formats, 1);
    // The aggregate takes its rate from the device it is built on, without being set itself.
    EXPECT_EQ(readF64(audio, s.aggregate, Sel::nominalSampleRate), 44100.0);
    EXPECT_EQ(readFormat(audio, aggStreams[0])->sampleRate, 44100.0);
    close(s);
}

// A change of the output device's stream format, not only of its rate, reaches the aggregate
// device built on it and the listeners of the aggregate's stream.
TEST_F(World, SubDeviceFormatChangesReachTheAggregate) {
    PassThrough client;
    const Session s = open(ProcessTapDescription::stereoMixdown({a}), client, "spk");
    int formats = 0;
    auto onFormat = makeAudioPropertyListenerBlock([&](AudioObjectID, const auto&) { ++formats; });
    const AudioObjectID aggOut = readIDs(audio, s.aggregate, Sel::streams, AudioScope::output).at(0);
    audio.addPropertyListenerBlock(aggOut, {Sel::virtualFormat}, onFormat);
    const AudioObjectID speakerStream = audio.streams(speakers, AudioScope::output).at(0);

    // The aggregate asked for two channels, but the stream now has one, so it follows with one.
    audio.setStreamFormat(speakerStream, AudioStreamDescription::float32(48000, 1, true));
    audio.drainMainQueue();
    EXPECT_EQ(formats, 1);
    EXPECT_EQ(readFormat(audio, aggOut), AudioStreamDescription::float32(48000, 1, true));

    // float32 fills in sizes for 4-byte samples, 24 bytes for six channels. Turning it into 16-bit
    // integers means setting the sizes by hand as well: 6 * 2 = 12 bytes per frame.
    AudioStreamDescription integer = AudioStreamDescription::float32(48000, 6, true);
    integer.formatFlags = AudioFormat::flagSignedInteger | AudioFormat::flagPacked;
    integer.bitsPerChannel = 16;
    integer.bytesPerFrame = integer.bytesPerPacket = 12;
    audio.setStreamFormat(speakerStream, integer);
    audio.drainMainQueue();
    EXPECT_EQ(formats, 2);
    const auto followed = readFormat(audio, aggOut);
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->formatFlags, integer.formatFlags);
    EXPECT_EQ(followed->bitsPerChannel, 16u);
    EXPECT_EQ(followed->channelsPerFrame, 2u);  // the two channels the aggregate takes
    // The size is worked out again for the channels taken, 2 * 2 bytes, and not copied from the
    // stream's 12.
    EXPECT_EQ(followed->bytesPerFrame, 4u);

    audio.advance(3);  // the cycle runs on the new shapes
    EXPECT_EQ(client.calls.load(), 3u);
    close(s);
}

// Cycles as a real server delivers them, chosen in the scenario; run by hand they stay
// reproducible.
TEST_F(World, CyclesCanVaryInLengthMissAndCarryDistinctTimestamps) {
    AudioScenario described = scenario();
    // With varying lengths this is the upper limit, so a cycle has between 64 and 256 frames. The
    // seed fixes the sequence, which lets the second run below be compared with the first.
    described.framesPerCycle = 256;
    described.cycles.varyingFrames = true;
    described.cycles.minimumFrames = 64;
    described.cycles.missedCycles = true;
    described.cycles.distinctTimestamps = true;
    described.cycles.seed = 7;
    // A system of its own, because the fixture's was built with the default cycle settings. Object
    // ids from one system must not be used with the other.
    SimulatedAudioSystem world(described);
    struct Seen {
        std::vector<std::uint32_t> frames;
        std::vector<AudioTimeStamp> now, input, output;
    } seen;
    // The lambda captures nothing and reaches its record through the client pointer, as an IO
    // procedure has to. It runs inside advance(), so no locking is needed here.
    const auto record = [](AudioObjectID, const AudioTimeStamp* now, const AudioBufferList* in,
                           const AudioTimeStamp* inputTime, AudioBufferList* out, const AudioTimeStamp* outputTime,
                           void* client) -> std::int32_t {
        auto* s = static_cast<Seen*>(client);
        // A frame of interleaved stereo float takes 8 bytes, so the size divided by 8 is the
        // cycle's length.
        s->frames.push_back(in->buffers[0].dataByteSize / 8);
        EXPECT_EQ(out->buffers[0].dataByteSize, in->buffers[0].dataByteSize);
        s->now.push_back(*now);
        s->input.push_back(*inputTime);
        s->output.push_back(*outputTime);
        return 0;
    };
    auto tapDescription = ProcessTapDescription::stereoMixdown({world.processWithPID(100)});
    AudioObjectID tap = 0, agg = 0;
    ASSERT_EQ(world.createProcessTap(tapDescription, tap), 0);
    AggregateDeviceDescription d;
    d.uid = "agg";
    d.taps = {{tapDescription.uuid, true}};
    d.subDevices = {{"spk", 0u, 2u}};
    ASSERT_EQ(world.createAggregateDevice(d, agg), 0);
    AudioDeviceIOProcID io{};
    ASSERT_EQ(world.createIOProcID(agg, record, &seen, io), 0);
    ASSERT_EQ(world.startDevice(agg, io), 0);
    world.advance(400);

    ASSERT_GT(seen.frames.size(), 300u);
    // A missed cycle does not call the procedure at all, so 400 cycles give fewer than 400 calls.
    EXPECT_LT(seen.frames.size(), 400u);  // some cycles were missed
    EXPECT_EQ(*std::min_element(seen.frames.begin(), seen.frames.end()) >= 64, true);
    EXPECT_EQ(*std::max_element(seen.frames.begin(), seen.frames.end()) <= 256, true);
    EXPECT_GT(std::set<std::uint32_t>(seen.frames.begin(), seen.frames.end()).size(), 10u);
    bool jumped = false;
    for (std::size_t i = 0; i < seen.frames.size(); ++i) {
        // Input carries the time it was recorded, before now, and output the time it will be
        // heard, after now. The host time of the input may equal now, so that check is not strict.
        EXPECT_LT(seen.input[i].sampleTime, seen.now[i].sampleTime);
        EXPECT_GT(seen.output[i].sampleTime, seen.now[i].sampleTime);
        EXPECT_LE(seen.input[i].hostTime, seen.now[i].hostTime);
        EXPECT_GT(seen.output[i].hostTime, seen.now[i].hostTime);
        // Time runs on by each cycle's frames, and on past a missed cycle.
        if (i > 0) {
            const double step = seen.now[i].sampleTime - seen.now[i - 1].sampleTime;
            // The step is measured against the previous cycle's length: after 128 frames at time t
            // the next cycle starts at t + 128, or later if one was missed in between.
            EXPECT_GE(step, seen.frames[i - 1]);
            jumped = jumped || step > seen.frames[i - 1];
        }
    }
    EXPECT_TRUE(jumped);

    // The same scenario runs the same way again.
    SimulatedAudioSystem again(described);
    Seen repeat;
    // The process id and the tap belong to the new system, so the description is made afresh and
    // its new UUID goes into the aggregate's list. The old UUID would name a tap this system does
    // not have.
    tapDescription = ProcessTapDescription::stereoMixdown({again.processWithPID(100)});
    ASSERT_EQ(again.createProcessTap(tapDescription, tap), 0);
    d.taps = {{tapDescription.uuid, true}};
    ASSERT_EQ(again.createAggregateDevice(d, agg), 0);
    ASSERT_EQ(again.createIOProcID(agg, record, &repeat, io), 0);
    ASSERT_EQ(again.startDevice(agg, io), 0);
    again.advance(400);
    // Equal lists mean the same lengths and also the same number of missed cycles.
    EXPECT_EQ(repeat.frames, seen.frames);

    // Left to itself, a cycle run by hand is whole and never missed.
    PassThrough client;
    const Session s = open(ProcessTapDescription::stereoMixdown({a}), client, "spk");
    audio.takePlayed(speakers);
    audio.advance(5);
    EXPECT_EQ(client.calls.load(), 5u);
    // Five whole cycles of 512 frames, 2560 in all.
    EXPECT_EQ(audio.takePlayed(speakers).frames, 5u * 512u);
    close(s);
}

// A creation the platform reports as failed may still have made its object.
TEST_F(World, ACreationCanFailAndStillLeaveItsObject) {
    auto description = ProcessTapDescription::stereoMixdown({a});
    // Set for the next creation alone. The status is an error, yet the id is filled in and the tap
    // lives, so a caller has to look at the id as well as the status to avoid leaving it behind.
    audio.failCreationLeavingObject(AudioOperation::createProcessTap, -60);
    AudioObjectID tap = 0;
    EXPECT_EQ(audio.createProcessTap(description, tap), -60);
    EXPECT_NE(tap, kAudioNoObject);
    EXPECT_EQ(audio.liveTaps(), std::vector<AudioObjectID>{tap});
    AggregateDeviceDescription agg;
    agg.uid = "agg";
    // The tap left by the failed call is a full object: an aggregate can be built on it, and it
    // has to be destroyed like any other.
    agg.taps = {{description.uuid, true}};
    audio.failCreationLeavingObject(AudioOperation::createAggregateDevice, -61);
    AudioObjectID device = 0;
    EXPECT_EQ(audio.createAggregateDevice(agg, device), -61);
    EXPECT_EQ(audio.aggregateDevices(), std::vector<AudioObjectID>{device});
    // The aggregate goes before the tap it reads, the same order as in close().
    EXPECT_EQ(audio.destroyAggregateDevice(device), 0);
    EXPECT_EQ(audio.destroyProcessTap(tap), 0);
    EXPECT_EQ(audio.createProcessTap(ProcessTapDescription::stereoMixdown({a}), tap), 0);  // once only
}

TEST_F(World, FaultsFailOnceAlwaysOrAfterLettingCallsThrough) {
    struct Case {
        FaultRepeat repeat;
        // The number of matching reads let through before the fault starts. Once with a skip of 1
        // gives success, failure, success.
        unsigned skip;
        std::vector<bool> fails;
    } cases[] = {{FaultRepeat::once, 0, {true, false, false}},
                 {FaultRepeat::always, 0, {true, true, true}},
                 {FaultRepeat::once, 1, {false, true, false}}};
    for (const auto& c : cases) {
        // Without this the fault that always fails would carry over into the next case and spoil
        // its first read.
        audio.clearFaults();
        audio.failProperty(AudioFaultTarget::of(a), Sel::processPID, Code::unspecified, c.repeat, c.skip);
        for (bool fails : c.fails) {
            EXPECT_EQ(readU32(audio, a, Sel::processPID).has_value(), !fails);
            EXPECT_TRUE(readU32(audio, b, Sel::processPID).has_value());  // only the target fails
        }
    }
    audio.clearFaults();

    int hooked = 0;
    // The hook runs even though the operation then fails, and it runs once: the second creation
    // leaves the count at 1.
    audio.onOperation(AudioOperation::createProcessTap, [&] { ++hooked; });
    audio.failOperation(AudioOperation::createProcessTap, Code::permissions, FaultRepeat::once);
    AudioObjectID tap = 0;
    auto description = ProcessTapDescription::stereoMixdown({a});
    EXPECT_EQ(audio.createProcessTap(description, tap), Code::permissions);
    EXPECT_EQ(hooked, 1);
    // The same description works again because the failed call made no tap; a live tap with this
    // UUID would have it refused.
    EXPECT_EQ(audio.createProcessTap(description, tap), 0);
    EXPECT_EQ(hooked, 1);

    // Aimed at taps in general rather than one id, which helps when the tap does not exist yet.
    // Formats of ordinary streams still read normally.
    audio.failProperty(AudioFaultTarget::anyTap(), Sel::tapFormat, Code::unspecified);
    EXPECT_FALSE(readFormat(audio, tap, Sel::tapFormat).has_value());
    EXPECT_TRUE(readFormat(audio, readIDs(audio, speakers, Sel::streams)[0]).has_value());
    audio.clearFaults();
    EXPECT_EQ(readFormat(audio, tap, Sel::tapFormat), AudioStreamDescription::float32(48000, 2, true));
    EXPECT_EQ(readString(audio, tap, Sel::tapUID), description.uuid);
    // The override is set before the next tap is created, and that tap then reports separate
    // channels although taps are interleaved by default.
    audio.setTapFormatOverride(AudioStreamDescription::float32(48000, 2, false));
    AudioObjectID other = 0;
    ASSERT_EQ(audio.createProcessTap(ProcessTapDescription::stereoMixdown({a}), other), 0);
    EXPECT_EQ(readFormat(audio, other, Sel::tapFormat)->formatFlags & AudioFormat::flagNonInterleaved, 32u);
}

TEST_F(World, CreationChecksWhatItIsGiven) {
    AudioObjectID tap = 0, agg = 0;
    // A process id that names no object is a bad object, while an unknown device UID is a bad
    // device. The tests for each kind of mistake rely on the difference.
    EXPECT_EQ(audio.createProcessTap(ProcessTapDescription::stereoMixdown({12345}), tap), Code::badObject);
    EXPECT_EQ(audio.createProcessTap(ProcessTapDescription::excluding({}, "nope", 0), tap), Code::badDevice);
    const auto description = ProcessTapDescription::stereoMixdown({a});
    ASSERT_EQ(audio.createProcessTap(description, tap), 0);
    EXPECT_EQ(audio.createProcessTap(description, tap), Code::illegalOperation);  // same UUID

    AggregateDeviceDescription d;
    d.uid = "x";
    d.taps = {{"not-a-tap", true}};
    EXPECT_NE(audio.createAggregateDevice(d, agg), 0);
    // With the tap now valid, the missing sub-device is the one remaining fault, so the code below
    // can be put down to it.
    d.taps = {{description.uuid, true}};
    d.subDevices = {{"missing", 0u, 2u}};
    EXPECT_EQ(audio.createAggregateDevice(d, agg), Code::badDevice);
    d.subDevices.clear();
    ASSERT_EQ(audio.createAggregateDevice(d, agg), 0);
    EXPECT_EQ(readString(audio, agg, Sel::deviceUID), "x");
    // Without a sub-device there is nowhere to play, so the aggregate has no output stream, though
    // it is created without an error.
    EXPECT_TRUE(readIDs(audio, agg, Sel::streams, AudioScope::output).empty());
    AudioDeviceIOProcID io{};
    EXPECT_EQ(audio.createIOProcID(agg, nullptr, nullptr, io), Code::illegalOperation);
    // An IO procedure id that was not given out by createIOProcID is refused.
    EXPECT_EQ(audio.startDevice(agg, AudioDeviceIOProcID{77}), Code::illegalOperation);
    // Destroying is for aggregates; an ordinary device is refused and stays.
    EXPECT_EQ(audio.destroyAggregateDevice(speakers), Code::illegalOperation);
}

// A headset's microphone joins an aggregate device's input unless channels-in is 0.
TEST_F(World, SubDeviceInputChannelsJoinTheAggregateUnlessLeftOut) {
    AudioDeviceSpec headset = device("hs", "Headset", {});
    // One mono input stream, which an aggregate can add to the stream of its tap.
    headset.inputStreams = {AudioStreamSpec{1, BufferLayout::interleaved}};
    audio.addDevice(headset);
    for (const auto channelsIn : {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{0}}) {
        const auto tapDescription = ProcessTapDescription::stereoMixdown({a});
        AudioObjectID tap = 0, agg = 0;
        ASSERT_EQ(audio.createProcessTap(tapDescription, tap), 0);
        AggregateDeviceDescription d;
        // Nothing is destroyed between the two rounds, so the UID is built from the new tap's UUID
        // to keep it from clashing with the first aggregate.
        d.uid = "agg." + tapDescription.uuid;
        d.taps = {{tapDescription.uuid, true}};
        d.subDevices = {{"hs", channelsIn, 2u}};
        ASSERT_EQ(audio.createAggregateDevice(d, agg), 0);
        // This tests whether a number was given, not its value: an optional holding 0 counts as
        // true. Left unset, the microphone joins the tap and makes two streams; with 0 the tap's
        // stream is alone.
        EXPECT_EQ(readIDs(audio, agg, Sel::streams, AudioScope::input).size(), channelsIn ? 1u : 2u);
    }
}

}  // namespace
}  // namespace tonlark
