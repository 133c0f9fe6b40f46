/*
 * Checks the property readers of AudioHardware, its checks of stream formats and process outputs,
 * the wording of AudioFailure and the decoding of process paths. In the Readers fixture, calls go
 * from the hardware object through a recording forwarder to a simulated audio system. A test
 * plants a fault or a false size in the simulation, calls a reader, and looks at the result, the
 * failure or the buffer sizes asked for. Faults that repeat stay until they are cleared, so the
 * order of steps matters. The path test works without the fixture, through an installed process
 * table.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/AudioFailureTesting.h"
#include "engine/AudioHardware.h"
#include "engine/render/ProcessInfo.h"
#include "platform/audio/SimulatedAudioSystem.h"

namespace tonlark {

namespace {

namespace Sel = AudioSelector;
// The status expected with both failure texts of checkStereoFloatStreams.
constexpr std::int32_t kDat = 560226676;

// Forwards to the simulated system and remembers the capacity of every data read.
class RecordingAudioSystem final : public AudioSystem {
public:
    // Keeps only a reference, so the inner system must outlive this object.
    explicit RecordingAudioSystem(AudioSystem& inner) : inner_(inner) {}
    std::vector<std::uint32_t> readCapacities;

    std::string statusText(AudioStatus status) const override { return inner_.statusText(status); }
    bool hasProperty(AudioObjectID o, const AudioPropertyAddress& a) override {
        return inner_.hasProperty(o, a);
    }
    AudioStatus isPropertySettable(AudioObjectID o, const AudioPropertyAddress& a, bool& s) override {
        return inner_.isPropertySettable(o, a, s);
    }
    AudioStatus getPropertyDataSize(AudioObjectID o, const AudioPropertyAddress& a,
                                    std::uint32_t& s) override {
        return inner_.getPropertyDataSize(o, a, s);
    }
    AudioStatus getPropertyData(AudioObjectID o, const AudioPropertyAddress& a, std::uint32_t& s,
                                void* d) override {
        // The size goes in as the capacity of the buffer and can come back as the number of bytes
        // returned, so it is recorded before the call. Reads that fail are recorded too.
        readCapacities.push_back(s);
        return inner_.getPropertyData(o, a, s, d);
    }
    AudioStatus setPropertyData(AudioObjectID o, const AudioPropertyAddress& a, std::uint32_t s,
                                const void* d) override {
        return inner_.setPropertyData(o, a, s, d);
    }
    AudioStatus addPropertyListenerBlock(AudioObjectID o, const AudioPropertyAddress& a,
                                         const AudioPropertyListenerBlock& b) override {
        return inner_.addPropertyListenerBlock(o, a, b);
    }
    AudioStatus removePropertyListenerBlock(AudioObjectID o, const AudioPropertyAddress& a,
                                            const AudioPropertyListenerBlock& b) override {
        return inner_.removePropertyListenerBlock(o, a, b);
    }
    void setMainDispatcher(AudioMainDispatcher d) override { inner_.setMainDispatcher(std::move(d)); }
    AudioStatus createProcessTap(const ProcessTapDescription& d, AudioObjectID& t) override {
        return inner_.createProcessTap(d, t);
    }
    AudioStatus destroyProcessTap(AudioObjectID t) override { return inner_.destroyProcessTap(t); }
    AudioStatus createAggregateDevice(const AggregateDeviceDescription& d, AudioObjectID& o) override {
        return inner_.createAggregateDevice(d, o);
    }
    AudioStatus destroyAggregateDevice(AudioObjectID d) override { return inner_.destroyAggregateDevice(d); }
    AudioStatus createIOProcID(AudioObjectID d, AudioDeviceIOProc p, void* c,
                               AudioDeviceIOProcID& i) override {
        return inner_.createIOProcID(d, p, c, i);
    }
    AudioStatus destroyIOProcID(AudioObjectID d, AudioDeviceIOProcID i) override {
        return inner_.destroyIOProcID(d, i);
    }
    AudioStatus startDevice(AudioObjectID d, AudioDeviceIOProcID i) override {
        return inner_.startDevice(d, i);
    }
    AudioStatus stopDevice(AudioObjectID d, AudioDeviceIOProcID i) override {
        return inner_.stopDevice(d, i);
    }

private:
    AudioSystem& inner_;
};

class Readers : public ::testing::Test {
protected:
    // Object ids are given out by the simulation, so they are looked up by uid and pid and not
    // written as constants. at(0) throws if the speakers have no output stream, where an index
    // would read past the end.
    Readers() : audio(scenario()), recording(audio), hardware(recording) {
        speakers = audio.deviceWithUID("spk");
        stream = audio.streams(speakers, AudioScope::output).at(0);
        app = audio.processWithPID(100);
    }
    // Static because it runs in the constructor's initializer list, before any member exists.
    // Values not set here keep the defaults of the spec types.
    static AudioScenario scenario() {
        AudioScenario s;
        AudioDeviceSpec spk;
        spk.uid = "spk";
        spk.name = "Speakers";
        AudioDeviceSpec other;
        other.uid = "other";
        s.devices = {spk, other};
        AudioProcessSpec p;
        p.pid = 100;
        AudioProcessSpec q;
        q.pid = 200;
        s.processes = {p, q};
        return s;
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the simulation exists before the recorder that refers to it and goes away after
    // it.
    SimulatedAudioSystem audio;
    RecordingAudioSystem recording;
    AudioHardware hardware;
    AudioObjectID speakers = 0, stream = 0, app = 0;
};

TEST(AudioFailure, DescribesTheStepInTheAudioSystemsOwnWords) {
    const SimulatedAudioSystem simulation;
    // Without an audio system the text is just the step and "failed."; a system passed as the
    // third argument adds its own words for the status in parentheses.
    EXPECT_EQ(AudioFailure("Read audio property", -1).errorDescription(), "Read audio property failed.");
    EXPECT_STREQ(AudioFailure("Control requires matching stereo Float32 streams", kDat).what(),
                 "Control requires matching stereo Float32 streams failed.");
    const AudioFailure gone("Access app audio", AudioStatusCode::badObject, simulation);
    EXPECT_EQ(gone.errorDescription(), "Access app audio failed (Simulation: no such object).");
    EXPECT_EQ(gone.status(), AudioStatusCode::badObject);
    EXPECT_EQ(AudioFailure("Create activity device", -50, simulation).errorDescription(),
              "Create activity device failed (Simulation: error -50).");
    // This text is already a full message that tells the user what to do, so failureText returns
    // it without adding "failed.".
    const AudioFailure restart("Audio cleanup failed (tap: 5). Quit and reopen Tonlark.", -1, true);
    EXPECT_TRUE(restart.requiresRestart());
    EXPECT_EQ(failureText(restart), "Audio cleanup failed (tap: 5). Quit and reopen Tonlark.");
}

TEST_F(Readers, ObjectListsComeInOrderAndOnlyAsFarAsReturned) {
    const auto processes =
        hardware.readAudioObjectIDs(kAudioSystemObject, Sel::processObjectList, AudioScope::global);
    // The processes of the scenario come first, in the order they were listed, and the
    // simulation's own process comes last.
    EXPECT_EQ(processes, (std::vector<AudioObjectID>{app, audio.processWithPID(200), audio.selfProcess()}));

    // Three ids take 12 bytes, but this read returns only 8, so just 8 / 4 = 2 ids may be used;
    // the third slot was never filled.
    audio.shortenProperty(AudioFaultTarget::of(kAudioSystemObject), Sel::processObjectList, 8,
                          FaultRepeat::once);
    EXPECT_EQ(
        hardware.readAudioObjectIDs(kAudioSystemObject, Sel::processObjectList, AudioScope::global).size(),
        2u);
    // Three bytes do not make up one whole id, so the list is empty.
    audio.shortenProperty(AudioFaultTarget::of(kAudioSystemObject), Sel::processObjectList, 3,
                          FaultRepeat::once);
    EXPECT_TRUE(
        hardware.readAudioObjectIDs(kAudioSystemObject, Sel::processObjectList, AudioScope::global).empty());

    // A size of 0 makes no second call: a failing read is never reached.
    audio.failProperty(AudioFaultTarget::of(speakers), Sel::streams, -50);
    // Drops the reads recorded above, so that the check below speaks for this one call.
    recording.readCapacities.clear();
    EXPECT_TRUE(hardware.readAudioObjectIDs(speakers, Sel::streams, AudioScope::input).empty());
    EXPECT_TRUE(recording.readCapacities.empty());
}

// A size that is not a multiple of 4 is read with the size of the whole slots allocated.
TEST_F(Readers, AnOddSizeIsReadWithTheSizeOfTheSlots) {
    struct Case {
        std::uint32_t reported, capacity;
        std::size_t ids;
    } cases[] = {{6, 4, 1}, {3, 0, 0}, {12, 12, 3}};
    // A reported size of 6 gives 6 / 4 = 1 slot, so 4 bytes are asked for and one id comes back. A
    // size of 3 gives no slot, yet the read is still made with a capacity of 0, unlike a size of
    // 0, which makes no read at all. A size of 12 fits three slots exactly.
    for (const auto& c : cases) {
        audio.misreportPropertySize(AudioFaultTarget::of(kAudioSystemObject), Sel::processObjectList,
                                    c.reported, FaultRepeat::once);
        recording.readCapacities.clear();
        EXPECT_EQ(hardware.readAudioObjectIDs(kAudioSystemObject, Sel::processObjectList, AudioScope::global)
                      .size(),
                  c.ids);
        EXPECT_EQ(recording.readCapacities, std::vector<std::uint32_t>{c.capacity});
    }
}

TEST_F(Readers, FailuresNameTheStep) {
    // The operation decides which step fails. For the same device list, a failing size query must
    // say "List audio objects" and a failing data read "Read audio objects".
    struct Case {
        AudioOperation operation;
        std::uint32_t selector;
        std::function<void(AudioHardware&)> read;
        const char* text;
    } cases[] = {
        {AudioOperation::getPropertyDataSize, Sel::devices,
         [](AudioHardware& h) { h.readAudioObjectIDs(kAudioSystemObject, Sel::devices, AudioScope::global); },
         "List audio objects"},
        {AudioOperation::getPropertyData, Sel::devices,
         [](AudioHardware& h) { h.readAudioObjectIDs(kAudioSystemObject, Sel::devices, AudioScope::global); },
         "Read audio objects"},
        {AudioOperation::getPropertyData, Sel::deviceUID,
         [this](AudioHardware& h) { h.readStringProperty(speakers, Sel::deviceUID); }, "Read audio name"},
        {AudioOperation::getPropertyData, Sel::defaultOutputDevice,
         [](AudioHardware& h) { h.readUInt32Property(kAudioSystemObject, Sel::defaultOutputDevice); },
         "Read audio property"},
        {AudioOperation::getPropertyData, Sel::nominalSampleRate,
         [this](AudioHardware& h) { h.readNominalSampleRate(speakers); }, "Read output sample rate"},
        {AudioOperation::getPropertyData, Sel::virtualFormat,
         [this](AudioHardware& h) { h.checkStereoFloatStreams(speakers, AudioScope::output, 48000); },
         "Read playback format"},
    };
    for (const auto& c : cases) {
        // The faults repeat without end, so the one from the previous case has to go first or it
        // could fail this case as well.
        audio.clearFaults();
        // The fault applies to any object, so a case needs to name only the selector and the
        // operation.
        audio.failProperty(AudioFaultTarget::any(), c.selector, -50, FaultRepeat::always, 0, c.operation);
        EXPECT_EQ(testing::failureOf([&] { c.read(hardware); }), AudioFailure(c.text, -50, audio)) << c.text;
    }
    // With the faults gone the same readers succeed, which shows that the failures above came from
    // the faults and not from the set-up.
    audio.clearFaults();
    EXPECT_EQ(hardware.readStringProperty(speakers, Sel::deviceUID), "spk");
    EXPECT_EQ(hardware.readUInt32Property(app, Sel::processPID), 100u);
    EXPECT_EQ(hardware.readNominalSampleRate(speakers), 48000.0);

    // An empty name that was read without error still counts as a failure. The audio system
    // reported nothing wrong, so the status is -1 and no system text is added.
    AudioProcessSpec nameless;
    nameless.pid = 300;
    const AudioObjectID process = audio.addProcess(nameless);
    EXPECT_EQ(testing::failureOf([&] { hardware.readStringProperty(process, Sel::processBundleID); }),
              AudioFailure("Read empty audio name", -1));
    std::uint32_t pid = 0;
    // No object has this id, and the status of the audio system reaches the caller unchanged.
    EXPECT_EQ(testing::failureOf([&] { pid = hardware.readUInt32Property(4242, Sel::processPID); }).status(),
              AudioStatusCode::badObject);
}

TEST_F(Readers, StereoFloatStreamsMustMatchExactly) {
    const auto interleaved = AudioStreamDescription::float32(48000, 2, true);
    const auto separate = AudioStreamDescription::float32(48000, 2, false);
    // Takes the format by value, so each change is made to a copy and the base formats stay intact
    // for the other cases.
    auto with = [](AudioStreamDescription f, auto change) {
        change(f);
        return f;
    };
    const char* matching = "Control requires matching stereo Float32 streams";
    const char* channels = "Control requires exactly two channels and no microphone input";
    // Two rules are tried. Each stream must have the expected sample format, and the channels of
    // all streams must add up to two. Interleaved stereo needs 2 * 4 = 8 bytes a frame, so 4 is
    // refused. One mono stream has a good format but only one channel, and stereo plus mono makes
    // three, so both fail with the channel text.
    struct Case {
        const char* name;
        std::vector<AudioStreamDescription> streams;
        const char* failure;  // none: passes
    } cases[] = {
        {"interleaved stereo", {interleaved}, nullptr},
        {"one stream, a buffer per channel", {separate}, nullptr},
        {"two mono non-interleaved streams",
         {AudioStreamDescription::float32(48000, 1, false), AudioStreamDescription::float32(48000, 1, false)},
         nullptr},
        {"other flag bits are not looked at",
         {with(interleaved, [](auto& f) { f.formatFlags |= 16 | 64; })},
         nullptr},
        {"interleaved stereo with 4 bytes a frame",
         {with(interleaved, [](auto& f) { f.bytesPerFrame = 4; })},
         matching},
        {"another rate", {with(interleaved, [](auto& f) { f.sampleRate = 44100; })}, matching},
        {"big-endian", {with(interleaved, [](auto& f) { f.formatFlags |= 2; })}, matching},
        {"integer samples", {with(interleaved, [](auto& f) { f.formatFlags = 4 | 8; })}, matching},
        {"16 bits", {with(interleaved, [](auto& f) { f.bitsPerChannel = 16; })}, matching},
        {"two frames a packet", {with(interleaved, [](auto& f) { f.framesPerPacket = 2; })}, matching},
        {"not linear PCM", {with(interleaved, [](auto& f) { f.formatID = fourCharCode("aac "); })}, matching},
        {"mono", {AudioStreamDescription::float32(48000, 1, true)}, channels},
        {"stereo and a microphone", {interleaved, AudioStreamDescription::float32(48000, 1, true)}, channels},
        {"no streams", {}, channels},
    };
    for (const auto& c : cases) {
        AudioDeviceSpec described;
        // Devices stay in the simulation from one case to the next, so each gets a uid of its own.
        described.uid = std::string("dev ") + c.name;
        // Creates one output stream for each format in the case, so that the loop below can use
        // the same index for the ids and the formats.
        described.outputStreams.assign(c.streams.size(), AudioStreamSpec{});
        const AudioObjectID device = audio.addDevice(described);
        const auto ids = audio.streams(device, AudioScope::output);
        for (std::size_t i = 0; i < ids.size(); ++i) audio.setStreamFormat(ids[i], c.streams[i]);
        // Failing cases compare the whole failure with its status; the others must not throw at
        // all.
        if (c.failure)
            EXPECT_EQ(testing::failureOf(
                          [&] { hardware.checkStereoFloatStreams(device, AudioScope::output, 48000); }),
                      AudioFailure(c.failure, kDat))
                << c.name;
        else
            EXPECT_NO_THROW(hardware.checkStereoFloatStreams(device, AudioScope::output, 48000)) << c.name;
    }
}

TEST_F(Readers, TheFirstFailingStreamStopsTheCheck) {
    AudioDeviceSpec described;
    described.uid = "two";
    described.outputStreams = {AudioStreamSpec{}, AudioStreamSpec{}};
    const AudioObjectID device = audio.addDevice(described);
    const auto ids = audio.streams(device, AudioScope::output);
    // The first stream has the wrong rate and the second cannot be read. Had the check gone on to
    // the second stream, the failure would be "Read playback format", so the text shows where it
    // stopped.
    audio.setStreamFormat(ids[0], AudioStreamDescription::float32(44100, 2, true));
    audio.failProperty(AudioFaultTarget::of(ids[1]), Sel::virtualFormat, -50);
    EXPECT_EQ(testing::failureOf([&] {
                  hardware.checkStereoFloatStreams(device, AudioScope::output, 48000);
              }).operation(),
              "Control requires matching stereo Float32 streams");
}

TEST_F(Readers, ProcessesMustPlayToTheDeviceAlone) {
    const AudioObjectID other = audio.deviceWithUID("other");
    const AudioObjectID second = audio.processWithPID(200);
    const char* separate =
        "This app uses a separate audio output; control supports the system default output only";
    // Neither process has been given other outputs yet, so both still play to the speakers and
    // pass.
    EXPECT_NO_THROW(hardware.checkProcessOutput({app, second}, speakers));
    // An empty list is refused; a plain loop over the processes would have let it pass.
    EXPECT_EQ(testing::failureOf([&] { hardware.checkProcessOutput({}, speakers); }),
              AudioFailure("No app audio processes", -1));
    // Playing to the right device is not enough when another device is used as well, and one such
    // process fails the whole list.
    audio.setProcessOutputDevices(second, {speakers, other});
    EXPECT_EQ(testing::failureOf([&] {
                  hardware.checkProcessOutput({app, second}, speakers);
              }),
              AudioFailure(separate, -1));
    // With both devices unplugged the process has no outputs left. That must fail like a wrong
    // device, not pass because nothing contradicts the speakers.
    audio.unplugDevice(other);
    audio.unplugDevice(speakers);  // the process now plays nowhere
    EXPECT_EQ(testing::failureOf([&] { hardware.checkProcessOutput({second}, speakers); }),
              AudioFailure(separate, -1));
    // The object of an exited process is gone, so the check fails while asking for its list of
    // devices. The caller gets that step and the system's status, not the text about a separate
    // output.
    audio.exitProcess(app);
    EXPECT_EQ(testing::failureOf([&] { hardware.checkProcessOutput({app}, speakers); }),
              AudioFailure("List audio objects", AudioStatusCode::badObject, audio));
}

// A process table that knows a path for pid 42 alone and answers every other question with 0 or no
// value.
class PathTable final : public ProcessTable {
public:
    std::string bytes;
    bool fill = false;  // the whole buffer, no zero byte
    int bsdInfo(std::int32_t, ProcessBsdInfo*, int) const override { return 0; }
    std::optional<std::string> controlGroupText(std::int32_t) const override { return std::nullopt; }
    std::optional<std::string> sandboxInfoText(std::int32_t) const override { return std::nullopt; }
    // Returns the number of bytes in the path, or 0 when there is none. No zero byte is added
    // after the path, so the length has to come from the return value.
    int path(std::int32_t pid, char* buffer, std::uint32_t size) const override {
        if (pid != 42) return 0;
        if (fill) {
            std::memset(buffer, 'a', size);
            return static_cast<int>(size);
        }
        std::memcpy(buffer, bytes.data(), std::min<std::size_t>(bytes.size(), size));
        return static_cast<int>(bytes.size());
    }
};

TEST(ProcessPath, DecodesThePathAndReplacesInvalidBytes) {
    PathTable table;
    // The table is installed by address, so it has to stay alive until it is taken out again near
    // the end of the test.
    installProcessTable(&table);
    // Some literals are split after a hex escape because "b" is itself a hex digit and would be
    // read as part of the escape. The last case passes its length, 7, because the string would
    // otherwise end at the embedded zero; the decoded path must stop there.
    struct Case {
        std::string bytes, text;
    } cases[] = {
        {"/usr/bin/pw-cat", "/usr/bin/pw-cat"},
        {"/opt/Caf\xC3\xA9/bin/caf\xC3\xA9", "/opt/Caf\xC3\xA9/bin/caf\xC3\xA9"},
        {"/a\xFF"
         "b",
         "/a\xEF\xBF\xBD"
         "b"},
        {"/a\xE2\x82"
         "b",
         "/a\xEF\xBF\xBD"
         "b"},                                                         // truncated sequence: one replacement
        {"/a\xED\xA0\x80", "/a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is three
        {std::string("/x\0tail", 7), "/x"},
    };
    for (const auto& c : cases) {
        table.bytes = c.bytes;
        EXPECT_EQ(AudioHardware::processPath(42), c.text);
    }
    table.fill = true;
    // The table fills the whole buffer and leaves no room for a zero byte. The reader must stop at
    // the buffer's end and keep all 4096 characters.
    EXPECT_EQ(AudioHardware::processPath(42), std::string(4096, 'a'));
    // The table returns 0 for this pid, which must give no value and not an empty path.
    EXPECT_EQ(AudioHardware::processPath(7), std::nullopt);
    // Takes the local table out before it is destroyed. The lookup after this goes on without it
    // and must still report no path for a process that does not exist.
    installProcessTable(nullptr);
    EXPECT_EQ(AudioHardware::processPath(999999999), std::nullopt);
}

}  // namespace
}  // namespace tonlark
