/*
 * Checks how audio scenarios and WAV files are read, and that the simulated system built from them
 * plays what they describe. Most tests write small files into a folder of their own, load them,
 * advance the simulation by hand and compare the peaks that reached an output. Bad input must end
 * in an AudioScenarioError for scenarios, or in an empty result with an error text for sound
 * files. No real-time thread is started, so the results don't depend on timing.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "platform/audio/AudioProbe.h"
#include "platform/audio/AudioScenarioLoader.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/audio/WavFile.h"

namespace tonlark {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder with a unique name, so that parallel runs don't collide, and
// removes it with its contents even when an assertion failed.
class TempDir : public ::testing::Test {
protected:
    TempDir() : dir(fs::temp_directory_path() / ("tonlark-audio-" + makeAudioUUID())) {
        fs::create_directories(dir);
    }
    ~TempDir() override { fs::remove_all(dir); }
    fs::path write(const std::string& name, const std::string& text) {
        // The stream is a temporary that is closed at the end of this statement, so the returned
        // path names a completely written file.
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    fs::path dir;
};

TEST(DefaultAudioScenario, StartsAWorldWithOutputsAndPlayingApplications) {
    SimulatedAudioSystem audio(defaultAudioScenario());
    const auto devices = testing::readIDs(audio, kAudioSystemObject, AudioSelector::devices);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(testing::readString(audio, audio.defaultOutput(), AudioSelector::name), "MacBook Pro Speakers");
    const AudioObjectID display = audio.deviceWithUID("LGUltraFineDisplayAudio");
    // The display and the default output differ on purpose: code under test must cope with an
    // output that has no volume control.
    EXPECT_FALSE(audio.hasProperty(display, {AudioSelector::volumeScalar, AudioScope::output}));
    EXPECT_TRUE(audio.hasProperty(audio.defaultOutput(), {AudioSelector::volumeScalar, AudioScope::output}));

    const auto processes = testing::readIDs(audio, kAudioSystemObject, AudioSelector::processObjectList);
    const auto table = audio.processTable();
    EXPECT_GT(table.size(), processes.size());  // parents and apps without audio objects too
    EXPECT_GE(processes.size(), 8u);
    EXPECT_EQ(testing::readString(audio, audio.processWithPID(560), AudioSelector::processBundleID),
              "<null>");

    audio.advanceSeconds(1.0);
    // Only a lower bound is checked, since the peak depends on how the playing applications'
    // sounds add up.
    EXPECT_GT(audio.takePlayed(audio.defaultOutput()).peak[0], 0.1f);
}

TEST_F(TempDir, ScenarioErrorsNameTheEntry) {
    // message is a fragment that must occur somewhere in the error text. It pins the path to the
    // bad entry, such as devices[0].outputStreams[0].layout, and leaves the remaining wording
    // free.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"devices": [{"uid": "x", "volumez": "none"}]})", "devices[0]: unknown key \"volumez\""},
        {R"({"devices": [{"name": 5}]})", "devices[0].name: wrong type"},
        {R"({"devices": [{"outputStreams": [{"layout": "diagonal"}]}]})",
         "devices[0].outputStreams[0].layout"},
        {R"({"processes": [{"pid": 4, "sound": {"kind": "whistle"}}]})", "processes[0].sound.kind"},
        {R"({"processes": [{"pid": 4, "sound": {"kind": "file"}}]})", "processes[0].sound.file"},
        {R"({"processes": [{"sound": {}}]})", "processes[0].pid"},
        {R"({"sampleRate": 10})", "scenario.sampleRate"},
        {R"({"devices": )", "not valid JSON"},
    };
    for (const auto& c : cases) {
        try {
            parseAudioScenario(c.json);
            // Reached only when the parser accepted the bad input; without it such a case would
            // pass silently.
            ADD_FAILURE() << c.json;
        } catch (const AudioScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // This is valid JSON but not an object. The error must name the file, which only the loader
    // knows, as the parser sees just the text.
    const fs::path bad = write("bad.json", "[]");
    try {
        loadAudioScenario(bad);
        ADD_FAILURE();
    } catch (const AudioScenarioError& e) {
        EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos);
    }
    EXPECT_THROW(loadAudioScenario(dir / "missing.json"), AudioScenarioError);
}

TEST_F(TempDir, ASoundFilePlaysAtItsLevelFromTheScenarioFolder) {
    std::vector<float> samples(2 * 4800);
    for (std::size_t i = 0; i < 4800; ++i) {
        // The channels differ so that a swap or a mixdown would show. At 300 Hz a period is 160
        // samples, so sample 40 hits the full peak of 0.5 exactly and the comparison below needs
        // only a small tolerance.
        samples[2 * i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 300 * double(i) / 48000));
        samples[2 * i + 1] = 0.25f;
    }
    ASSERT_TRUE(writeWavFile(dir / "clip.wav", samples, 2, 48000));
    std::string error;
    const auto read = readWavFile(dir / "clip.wav", error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->frames(), 4800u);
    // The samples are interleaved, so index 1 is the right channel of the first frame.
    EXPECT_NEAR(read->stereo[1], 0.25f, 1e-4);

    // The sound is given as a bare file name, so it can be found only if the loader resolves it
    // against the folder of world.json and not the working directory.
    const fs::path file = write("world.json", R"({
      "devices": [{"uid": "out", "name": "Out"}],
      "processes": [{"pid": 7, "bundleID": "com.x", "sound": {"kind": "file", "file": "clip.wav"}}]
    })");
    SimulatedAudioSystem audio(loadAudioScenario(file));
    audio.advanceSeconds(0.5);
    const auto played = audio.takePlayed(audio.deviceWithUID("out"));
    EXPECT_NEAR(played.peak[0], 0.5f, 2e-3);
    EXPECT_NEAR(played.peak[1], 0.25f, 2e-3);

    // The RIFF and WAVE marks are in place but no usable chunks follow, so checking the marks
    // alone would not be enough to refuse it.
    write("noise.wav", "RIFF....WAVEjunk");
    EXPECT_FALSE(readWavFile(dir / "noise.wav", error));
    EXPECT_FALSE(error.empty());
}

// A FIFO, a folder, a device or an oversized file as the scenario or a sound file is refused
// at once with the reader's error: never a hang, an uncaught exception or a read to the end.
TEST_F(TempDir, WhatIsNotASmallRegularFileIsRefusedWithTheReadersError) {
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    // Reading this device never reaches an end, and the link makes sure that the target's type is
    // what counts.
    fs::create_symlink("/dev/zero", dir / "zero");
    {
        std::ofstream big(dir / "big.json");
    }
    // One byte over the limit, which tests the boundary itself.
    fs::resize_file(dir / "big.json", maxAudioScenarioBytes + 1);  // sparse: costs no disk
    {
        std::ofstream big(dir / "big.wav");
    }
    fs::resize_file(dir / "big.wav", maxWavFileBytes + 1);
    // The last name differs between the two loops because each reader has its own size limit.
    for (const char* name : {"fifo", "folder", "zero", "big.json"}) {
        EXPECT_THROW(loadAudioScenario(dir / name), AudioScenarioError) << name;
    }
    for (const char* name : {"fifo", "folder", "zero", "big.wav"}) {
        std::string error;
        EXPECT_FALSE(readWavFile(dir / name, error)) << name;
        EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    }
}

// The variable belongs to the whole process, so the test unsets it at the end. The counts are
// checked with EXPECT, which lets a mismatch still reach that cleanup.
TEST_F(TempDir, TheEnvironmentCanNameAnotherScenario) {
    const fs::path file = write("one.json", R"({"devices": [{"uid": "only", "name": "Only"}]})");
    ::setenv("TONLARK_AUDIO_SCENARIO", file.c_str(), 1);
    EXPECT_EQ(audioScenarioFromEnvironment().devices.size(), 1u);
    ::setenv("TONLARK_AUDIO_SCENARIO", "", 1);
    EXPECT_EQ(audioScenarioFromEnvironment().devices.size(), 3u);
    ::unsetenv("TONLARK_AUDIO_SCENARIO");
}

}  // namespace
}  // namespace tonlark
