// The audio system on a real (headless) PipeWire stack: devices, the default output, volumes,
// processes and the changes reported for them.

#include <signal.h>

#include <regex>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/AudioHardware.h"
#include "engine/AudioSourceDiscovery.h"
#include "engine/OutputDevices.h"
#include "engine/render/ProcessInfo.h"
#include "platform/audio/pipewire/PipeWireFixture.h"
#include "platform/audio/pipewire/PipeWireWorkspace.h"
#include "platform/clock/Clock.h"

namespace tonlark::testing {
namespace {

namespace Sel = AudioSelector;

// Records what a property listener is told, so a test can ask later whether a change was reported.
// The block keeps this object's address, so it must stay in place while calls can still arrive; a
// copy's block would go on recording into the first object. The fixture's queue runs the calls on
// the test thread, so the list needs no lock.
struct Heard {
    std::vector<std::pair<AudioObjectID, AudioPropertyAddress>> calls;
    AudioPropertyListenerBlock block = makeAudioPropertyListenerBlock(
        [this](AudioObjectID object, const std::vector<AudioPropertyAddress>& addresses) {
            // One call can carry several addresses for the same object; each becomes a pair of its
            // own, so that heard can match them singly.
            for (const auto& a : addresses) calls.push_back({object, a});
        });
    // Matches object and selector but ignores scope and element. Entries are not cleared, so this
    // means heard at some time since registration, not since the last step.
    bool heard(AudioObjectID object, std::uint32_t selector) const {
        for (const auto& [o, a] : calls)
            if (o == object && a.selector == selector) return true;
        return false;
    }
};

// Reads an output volume: element 0 is the whole device, 1 and 2 are the channels of a stereo
// sink. Any nonzero status becomes an empty result, so a missing channel and a volume that is not
// known yet look alike to the caller.
std::optional<float> volume(AudioSystem& audio, AudioObjectID device, std::uint32_t element) {
    float value = 0;
    // The byte size of the float that receives the value.
    std::uint32_t size = 4;
    if (audio.getPropertyData(device, {Sel::volumeScalar, AudioScope::output, element}, size, &value) != 0)
        return std::nullopt;
    return value;
}

// Hands the status back unchecked, zero meaning success, so a test can also assert that a value is
// refused.
AudioStatus setVolume(AudioSystem& audio, AudioObjectID device, std::uint32_t element, float value) {
    return audio.setPropertyData(device, {Sel::volumeScalar, AudioScope::output, element}, 4, &value);
}

// An empty value counts as not near, which lets polling conditions pass a failed read straight in.
// The tolerance is absolute: 0.495 is near 0.5, 0.52 is not.
bool near(std::optional<float> value, float expected) { return value && std::fabs(*value - expected) < 0.01f; }

using PipeWireAudioSystemTest = PipeWireTest;

// Reads the starting state without polling, because the fixture has already waited for a default
// output to be chosen. The switch to the headphones is then checked twice, as a value and as a
// notification.
TEST_F(PipeWireAudioSystemTest, ListsTheSinksAndFollowsAndSetsTheDefaultOutput) {
    const AudioHardware hardware(*audio);
    const auto outputs = listOutputDevices(hardware);
    ASSERT_EQ(outputs.size(), 2u);
    // The headphones come first although the speakers are the default, so the list is not ordered
    // by which output is the default.
    EXPECT_EQ(outputs[0].name, "Test Headphones");
    EXPECT_EQ(outputs[0].uid, HeadlessAudioStack::headphones);
    EXPECT_EQ(outputs[1].name, "Test Speakers");
    const AudioObjectID speakers = device(HeadlessAudioStack::speakers);
    const AudioObjectID headphones = device(HeadlessAudioStack::headphones);
    EXPECT_EQ(hardware.readUInt32Property(kAudioSystemObject, Sel::defaultOutputDevice), speakers);
    EXPECT_EQ(hardware.readNominalSampleRate(speakers), 48000.0);
    EXPECT_NO_THROW(hardware.checkStereoFloatStreams(speakers, AudioScope::output, 48000));
    EXPECT_TRUE(hasSettableOutputVolume(hardware, speakers));

    Heard heard;
    // Registered before the default is changed, so the notification cannot slip by unheard.
    ASSERT_EQ(audio->addPropertyListenerBlock(kAudioSystemObject, {Sel::defaultOutputDevice}, heard.block), 0);
    ASSERT_EQ(audio->setPropertyData(kAudioSystemObject, {Sel::defaultOutputDevice}, 4, &headphones), 0);
    // A zero status from the setter is not taken as proof of the change, so the property is read
    // until it names the headphones.
    EXPECT_TRUE(eventually(
        [&] { return readU32(*audio, kAudioSystemObject, Sel::defaultOutputDevice) == headphones; }, &queue));
    // The queue has to be passed here: listener calls run when it is drained, and without that
    // heard would stay empty until the time limit.
    EXPECT_TRUE(eventually([&] { return heard.heard(kAudioSystemObject, Sel::defaultOutputDevice); }, &queue));
    EXPECT_EQ(audio->removePropertyListenerBlock(kAudioSystemObject, {Sel::defaultOutputDevice}, heard.block), 0);
}

// Follows one sink through whole-device and single-channel changes. On this scale 0.5 stands for a
// linear volume of 0.5 cubed, 0.125, in the server, while wpctl shows 0.50.
TEST_F(PipeWireAudioSystemTest, DeviceVolumesAreOnTheDesktopsScaleAndReportChanges) {
    const AudioObjectID speakers = device(HeadlessAudioStack::speakers);
    // Connecting waits for a default output, not for volumes, so the first volume is awaited
    // before its value is checked.
    ASSERT_TRUE(eventually([&] { return volume(*audio, speakers, 0).has_value(); }));
    EXPECT_TRUE(near(volume(*audio, speakers, 0), 1.0f));
    EXPECT_FALSE(volume(*audio, speakers, 3).has_value()) << "a stereo sink has no third channel";

    Heard heard;
    ASSERT_EQ(audio->addPropertyListenerBlock(speakers, {Sel::volumeScalar, AudioScope::output, 0}, heard.block), 0);
    ASSERT_EQ(setVolume(*audio, speakers, 0, 0.5f), 0);
    EXPECT_TRUE(eventually([&] { return near(volume(*audio, speakers, 0), 0.5f); }));
    EXPECT_TRUE(eventually([&] { return heard.heard(speakers, Sel::volumeScalar); }, &queue));
    // The desktop's own tools read the same number: the server's linear volume is its cube.
    const std::string shown = stack->run({"wpctl", "get-volume", std::to_string(*audio->nodeOf(speakers))});
    EXPECT_NE(shown.find("0.50"), std::string::npos) << shown;

    // One channel alone; the whole device reads as its louder channel.
    ASSERT_EQ(setVolume(*audio, speakers, 1, 0.25f), 0);
    // The channel just written is the one polled; once its new value is there, the other channel
    // and the whole device are read directly.
    EXPECT_TRUE(eventually([&] { return near(volume(*audio, speakers, 1), 0.25f); }));
    EXPECT_TRUE(near(volume(*audio, speakers, 2), 0.5f));
    // The channels now stand at 0.25 and 0.5, and the louder one gives 0.5 for element 0.
    EXPECT_TRUE(near(volume(*audio, speakers, 0), 0.5f));
    // The whole device keeps the balance between its channels.
    ASSERT_EQ(setVolume(*audio, speakers, 0, 1.0f), 0);
    // Going from 0.5 to 1.0 doubles both channels: the second goes from 0.5 to 1.0 and the first
    // from 0.25 to 0.5, so their ratio stays 1 to 2.
    EXPECT_TRUE(eventually([&] { return near(volume(*audio, speakers, 2), 1.0f); }));
    EXPECT_TRUE(near(volume(*audio, speakers, 1), 0.5f));
    // A value that is not a number has to come back as a failure status.
    const float bad = std::nanf("");
    EXPECT_NE(setVolume(*audio, speakers, 0, bad), 0);
}

// Plays through both routes, natively and through the PulseAudio server, and expects a process
// object for each player. The listener is added before either player starts, so that their arrival
// is what it hears.
TEST_F(PipeWireAudioSystemTest, PlayingClientsAreProcesses) {
    Heard heard;
    ASSERT_EQ(audio->addPropertyListenerBlock(kAudioSystemObject, {Sel::processObjectList}, heard.block), 0);
    const pid_t native = play(0.5, "pw-play");
    const pid_t pulse = play(0.5, "paplay");
    const AudioObjectID nativeProcess = playingProcess(native);
    const AudioObjectID pulseProcess = playingProcess(pulse);
    ASSERT_NE(nativeProcess, kAudioNoObject);
    ASSERT_NE(pulseProcess, kAudioNoObject);
    EXPECT_NE(nativeProcess, pulseProcess);
    EXPECT_TRUE(eventually([&] { return heard.heard(kAudioSystemObject, Sel::processObjectList); }, &queue));

    // Programs that no desktop entry starts are no applications of their own; neither plays
    // event sounds.
    EXPECT_EQ(readString(*audio, nativeProcess, Sel::processBundleID), "<null>");
    EXPECT_EQ(readString(*audio, pulseProcess, Sel::processBundleID), "<null>");
    EXPECT_EQ(readU32(*audio, nativeProcess, Sel::processPlaysOnlyEventSounds), 0u);
    const AudioObjectID speakers = device(HeadlessAudioStack::speakers);
    // playingProcess waits for the pid and the running flag, not for the device, so the device
    // list needs a wait of its own before the output check below.
    EXPECT_TRUE(eventually([&] {
        return readIDs(*audio, nativeProcess, Sel::processDevices, AudioScope::output) ==
               std::vector<AudioObjectID>{speakers};
    }));
    // This check throws AudioFailure when a process plays elsewhere, as the next test shows; here
    // both routes must count as playing to the speakers.
    EXPECT_NO_THROW(AudioHardware(*audio).checkProcessOutput({nativeProcess, pulseProcess}, speakers));

    // A process that ends leaves the list; its object is gone.
    stack->stop(native, SIGTERM);
    // stop returns once the program has ended, but the audio system learns of that from the
    // server, so the list may still hold the object for a moment.
    EXPECT_TRUE(eventually([&] {
        const auto list = readIDs(*audio, kAudioSystemObject, Sel::processObjectList);
        return std::find(list.begin(), list.end(), nativeProcess) == list.end();
    }));
    EXPECT_FALSE(readU32(*audio, nativeProcess, Sel::processPID).has_value());
    // The same program started again gets a new object id, so an id kept from the ended run does
    // not come to mean the new one.
    const AudioObjectID again = playingProcess(play(0.5, "pw-play"));
    EXPECT_NE(again, kAudioNoObject);
    EXPECT_NE(again, nativeProcess);
}

// The player is sent to the headphones while the speakers stay the default output, which is the
// case that control has to turn down.
TEST_F(PipeWireAudioSystemTest, AProcessPlayingElsewhereNamesThatDevice) {
    const pid_t player = stack->spawn({"pw-play", "--target", HeadlessAudioStack::headphones,
                                       stack->tone(0.5).string()});
    const AudioObjectID process = playingProcess(player);
    ASSERT_NE(process, kAudioNoObject);
    const AudioObjectID headphones = device(HeadlessAudioStack::headphones);
    // Waits until the headphones are known as the device; otherwise the refusal below could be
    // judged before the player's output is settled.
    EXPECT_TRUE(eventually([&] {
        return readIDs(*audio, process, Sel::processDevices, AudioScope::output) ==
               std::vector<AudioObjectID>{headphones};
    }));
    const AudioHardware hardware(*audio);
    // The exception is caught by hand because its text is compared too; reaching the line after
    // the call means nothing was thrown and is recorded as a failure.
    try {
        hardware.checkProcessOutput({process}, device(HeadlessAudioStack::speakers));
        ADD_FAILURE() << "a process on another output passed";
    } catch (const AudioFailure& failure) {
        EXPECT_EQ(failure.operation(),
                  "This app uses a separate audio output; control supports the system default output only");
    }
}

TEST_F(PipeWireAudioSystemTest, DiscoveryNamesApplicationsPlayersAndEventSounds) {
    // A desktop entry names the program that pw-play runs, and its icon.
    std::filesystem::create_directories(stack->folder() / "data/applications");
    // The temporary stream closes at the end of this statement, so the entry is complete on disk
    // before the audio system connects again.
    std::ofstream(stack->folder() / "data/applications/org.example.Player.desktop")
        << "[Desktop Entry]\nType=Application\nName=Example Player\nIcon=org.example.Player\n"
           "Exec=pw-cat --playback %f\n";
    // Entries are read while connecting, so the connection made in SetUp does not know this one.
    // The new connection has no dispatcher set, which is fine here because this test registers no
    // listeners.
    audio = connectWhenReady();
    ASSERT_NE(audio, nullptr);
    const pid_t native = play(0.5, "pw-play");
    const pid_t pulse = play(0.5, "paplay");
    // Event sounds, as the desktop plays them natively and through the PulseAudio service (as
    // libcanberra does).
    const pid_t bell = stack->spawn({"pw-play", "--media-role=event", stack->tone(0.5).string()});
    const pid_t click = stack->spawn({"paplay", "--property=media.role=event", stack->tone(0.5).string()});
    std::map<pid_t, AudioObjectID> processes;
    // All four must be playing before discovery, since it runs just once below and a player that
    // came late would be absent from the list.
    for (pid_t pid : {native, pulse, bell, click}) {
        processes[pid] = playingProcess(pid);
        ASSERT_NE(processes[pid], kAudioNoObject) << pid;
    }
    EXPECT_EQ(readU32(*audio, processes[bell], Sel::processPlaysOnlyEventSounds), 1u);
    EXPECT_EQ(readU32(*audio, processes[click], Sel::processPlaysOnlyEventSounds), 1u);

    const AudioHardware hardware(*audio);
    const PipeWireWorkspace workspace(*audio);
    HelperOwnership ownership(SystemClock::shared());
    const AudioSourceDiscovery discovery(hardware, workspace, ownership);
    const auto sources = discovery.discoverAudioSources();
    std::vector<std::string> names;
    for (const auto& source : sources) names.push_back(source.name);
    // The order is part of the check. The two event sounds share a name, so their positions do not
    // tell which is which.
    ASSERT_EQ(names, (std::vector<std::string>{"Example Player", "paplay", "System Sounds", "System Sounds"}));

    const AudioSource& player = sources[0];
    EXPECT_EQ(player.id, "org.example.Player");
    EXPECT_EQ(player.iconName, "org.example.Player");
    EXPECT_EQ(player.processes, std::vector<AudioObjectID>{processes[native]});
    EXPECT_EQ(player.detail, std::nullopt);

    // paplay is a command-line player: its sound is one run's, named by its pid.
    const AudioSource& paplay = sources[1];
    // The id joins the pid and the start time, for example pid:812:5000, so a later process that
    // is given the same pid gets a different id.
    EXPECT_EQ(paplay.id, "pid:" + std::to_string(pulse) + ":" + std::to_string(processStartTime(pulse)));
    EXPECT_EQ(paplay.iconName, std::nullopt);
    EXPECT_EQ(paplay.processes, std::vector<AudioObjectID>{processes[pulse]});
    // With position 0, rfind can match at the start alone, so a result of 0 means the detail
    // begins with this text; what follows it is left open.
    EXPECT_EQ(paplay.detail.value_or("").rfind("paplay · PID " + std::to_string(pulse), 0), 0u) << *paplay.detail;

    // Gathers the processes of both event sources and compares them as a set, so the test does not
    // depend on which of the two comes first.
    std::set<AudioObjectID> eventProcesses;
    for (const AudioSource* sounds : {&sources[2], &sources[3]}) {
        EXPECT_TRUE(sounds->id.starts_with("pid:")) << sounds->id;
        EXPECT_EQ(sounds->fallbackSymbol, "bell.fill");
        EXPECT_EQ(sounds->iconName, std::nullopt);
        eventProcesses.insert(sounds->processes.begin(), sounds->processes.end());
    }
    EXPECT_EQ(eventProcesses, (std::set<AudioObjectID>{processes[bell], processes[click]}));
    for (const auto& source : sources) EXPECT_TRUE(source.canControl) << source.id;
}

// The system's process table, with the control groups of some processes given as a desktop that
// launches applications into units of their own would give them.
class UnitsTable final : public ProcessTable {
public:
    // The map is keyed by pid and does not change after construction; a pid that is not in it gets
    // the real table's answer.
    explicit UnitsTable(std::map<std::int32_t, std::string> groups) : groups_(std::move(groups)) {}
    int bsdInfo(std::int32_t pid, ProcessBsdInfo* info, int size) const override {
        return LinuxProcessTable::shared().bsdInfo(pid, info, size);
    }
    int path(std::int32_t pid, char* buffer, std::uint32_t size) const override {
        return LinuxProcessTable::shared().path(pid, buffer, size);
    }
    // Builds the single line that Linux shows in a process's cgroup file under the unified
    // hierarchy: a group /a/b.scope becomes 0::/a/b.scope and a line end.
    std::optional<std::string> controlGroupText(std::int32_t pid) const override {
        if (const auto it = groups_.find(pid); it != groups_.end()) return "0::" + it->second + "\n";
        return LinuxProcessTable::shared().controlGroupText(pid);
    }
    std::optional<std::string> sandboxInfoText(std::int32_t pid) const override {
        return LinuxProcessTable::shared().sandboxInfoText(pid);
    }

private:
    const std::map<std::int32_t, std::string> groups_;
};

// An application of the desktop and a player with no application identity of its own (SoX's
// play, which no desktop entry starts), whose sound is the application's.
class HelperOnPipeWire : public PipeWireAudioSystemTest {
protected:
    // A desktop entry for the program `name`, a copy of `program` that stands for an application.
    std::string application(const std::string& name, const std::string& program) {
        std::filesystem::create_directories(stack->folder() / "data/applications");
        // The entry's file name is fixed and gives the id org.example.Browser that joined looks
        // for, so a test can set up one application at a time.
        std::ofstream(stack->folder() / "data/applications/org.example.Browser.desktop")
            << "[Desktop Entry]\nType=Application\nName=Example Browser\nExec=" << name << "\n";
        const auto copy = stack->folder() / name;
        // A real copy rather than a link, because Linux resolves links when it reports a process's
        // executable, and the original name would show instead of the one in the entry.
        std::filesystem::copy_file(program, copy);
        audio = connectWhenReady();  // reads the entries
        return copy.string();
    }
    // The processes behind process objects (a player's object may be replaced while it plays).
    std::set<std::uint32_t> pids(const std::vector<AudioObjectID>& processes) {
        // An object that vanished since discovery has no pid any more and is left out, so the
        // comparison in joined fails for that round and is tried again.
        std::set<std::uint32_t> out;
        for (AudioObjectID p : processes)
            if (const auto pid = readU32(*audio, p, AudioSelector::processPID)) out.insert(*pid);
        return out;
    }
    // Discovers until the application's source holds the processes of these pids (read at once:
    // a player's process object may be replaced while it plays).
    std::optional<AudioSource> joined(const std::set<std::uint32_t>& expected) {
        // Everything here is built on the current connection, so application must have run first.
        // The result is empty if no round matched within the time limit.
        const AudioHardware hardware(*audio);
        const PipeWireWorkspace workspace(*audio);
        HelperOwnership ownership(SystemClock::shared());
        const AudioSourceDiscovery discovery(hardware, workspace, ownership);
        std::optional<AudioSource> found;
        eventually([&] {
            // Clears the match of an earlier round, so what is returned comes from the round that
            // ended the wait.
            found.reset();
            for (const auto& source : discovery.discoverAudioSources())
                if (source.id == "org.example.Browser" && pids(source.processes) == expected) found = source;
            return found.has_value();
        });
        // The last check reads the process table: let it finish while the table is there.
        eventually([&] {
            ownership.collectFinishedChecks();
            return ownership.pending().empty();
        });
        return found;
    }
};

TEST_F(HelperOnPipeWire, AChildOfAnApplicationJoinsItsSource) {
    const std::string browser = application("example-browser", "/usr/bin/dash");
    // The trailing no-op keeps play from being the shell's last command, which a shell may run by
    // replacing itself; the player thus stays a child with its own pid.
    const pid_t shell = stack->spawn({browser, "-c", "play -q '" + stack->tone(0.5).string() + "'; :"});
    pid_t player = 0;
    // Linux lists the children's pids in this file. It is empty until the shell has forked, so it
    // is opened afresh on each try until a number can be read.
    ASSERT_TRUE(eventually([&] {
        std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
        return static_cast<bool>(children >> player);
    }));
    const AudioObjectID playing = playingProcess(player);
    ASSERT_NE(playing, kAudioNoObject);

    // The shell makes no sound, so the player's pid is the only one expected, although the source
    // carries the application's name.
    const auto source = joined({std::uint32_t(player)});
    ASSERT_TRUE(source);
    EXPECT_EQ(source->name, "Example Browser");
    EXPECT_TRUE(source->canControl);
    ::kill(player, SIGKILL);
}

TEST_F(HelperOnPipeWire, AProcessInTheUnitOfAnApplicationJoinsItsSource) {
    const std::string browser = application("example-browser", "/usr/bin/pw-cat");
    const pid_t host = stack->spawn({browser, "--playback", stack->tone(0.5).string()});
    // Started by the test itself, so parentage does not tie it to the browser; the shared unit
    // below is the only link between them.
    const pid_t helper = play(0.5, "play");  // not the browser's child
    const AudioObjectID hostProcess = playingProcess(host);
    const AudioObjectID helperProcess = playingProcess(helper);
    ASSERT_NE(hostProcess, kAudioNoObject);
    ASSERT_NE(helperProcess, kAudioNoObject);
    // Units of launched applications are named app, launcher, application id and a unique part, so
    // org.example.Browser can be read out of this name.
    const std::string unit =
        "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.example.Browser-4242.scope";
    const UnitsTable table({{host, unit}, {helper, unit}});
    // Installed by address, so the table must live until it is taken out again. It can be built
    // only now, since it needs the pids of both players.
    installProcessTable(&table);

    const auto source = joined({std::uint32_t(host), std::uint32_t(helper)});
    // Taken out before the result is checked and before the table goes out of scope, so later
    // tests in this process see the real one. joined has already waited for the checks that read
    // it.
    installProcessTable(nullptr);
    EXPECT_TRUE(source);
}

TEST_F(PipeWireAudioSystemTest, AChangeOfTheGraphRateIsARateChangeOfEveryDevice) {
    const AudioObjectID speakers = device(HeadlessAudioStack::speakers);
    Heard heard;
    ASSERT_EQ(audio->addPropertyListenerBlock(speakers, {Sel::nominalSampleRate}, heard.block), 0);
    // Forces the rate for the whole graph through the server's settings metadata. Nothing needs to
    // be put back, because each test has a stack of its own.
    stack->run({"pw-metadata", "-n", "settings", "0", "clock.force-rate", "44100"});
    EXPECT_TRUE(eventually([&] { return readF64(*audio, speakers, Sel::nominalSampleRate) == 44100.0; }));
    EXPECT_TRUE(eventually([&] { return heard.heard(speakers, Sel::nominalSampleRate); }, &queue));
    // The stream's format must agree with the device's rate as soon as that has changed, so it is
    // read without another wait.
    EXPECT_EQ(readFormat(*audio, readIDs(*audio, speakers, Sel::streams, AudioScope::output).at(0))->sampleRate,
              44100.0);
}

}  // namespace
}  // namespace tonlark::testing
