// The sample-mix player on a capturing sound device, a manual clock and the real speech detector.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <cstring>
#include <numeric>

#include "engine/SpeechDetector.h"
#include "platform/clock/Clock.h"
#include "platform/scheduler/ManualScheduler.h"
#include "platform/sound/CapturingSoundOutput.h"
#include "platform/speech/SoundAnalysis.h"
#include "resources/Resources.h"
#include "support/TemporaryFolder.h"
#include "ui/editors/SampleMix.h"
#include "ui/editors/SampleMixPlayer.h"

namespace tonlark {
namespace {

using testing::TemporaryFolder;

// A WAV file's bytes: 16-bit PCM.
std::string wav(int channels, int rate, std::size_t frames, float level = 0.25f) {
    std::string out;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(char((v >> (8 * i)) & 0xff)); };
    const std::uint32_t data = std::uint32_t(frames * std::size_t(channels) * 2);
    out += "RIFF";
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(std::uint16_t(channels));
    u32(std::uint32_t(rate));
    u32(std::uint32_t(rate * channels * 2));
    u16(std::uint16_t(channels * 2));
    u16(16);
    out += "data";
    u32(data);
    for (std::size_t i = 0; i < frames * std::size_t(channels); ++i) u16(std::uint16_t(std::int16_t(level * 32767 * ((i % 2) ? 1 : -1))));
    return out;
}

TEST(SampleVoice, AcceptsOneChannelFrom8To192kHzUpTo30Seconds) {
    struct Case {
        const char* name;
        int channels, rate;
        std::size_t frames;
        bool accepted;
    };
    const Case cases[] = {
        {"mono 16 kHz", 1, 16000, 16000, true},
        {"8 kHz exactly", 1, 8000, 100, true},
        {"192 kHz exactly", 1, 192000, 100, true},
        {"30 s exactly", 1, 8000, 240000, true},
        {"stereo", 2, 16000, 100, false},
        {"7,999 Hz", 1, 7999, 100, false},
        {"192,001 Hz", 1, 192001, 100, false},
        {"empty", 1, 16000, 0, false},
        {"longer than 30 s", 1, 8000, 240001, false},
    };
    for (const Case& c : cases) {
        const auto voice = SampleVoice::decode(wav(c.channels, c.rate, c.frames));
        EXPECT_EQ(voice.has_value(), c.accepted) << c.name;
        if (voice) {
            EXPECT_EQ(voice->rate, c.rate);
            EXPECT_EQ(voice->samples.size(), c.frames);
            EXPECT_NEAR(std::fabs(voice->samples[0]), 0.25, 1e-3);
        }
    }
    EXPECT_FALSE(SampleVoice::decode("RIFF....WAVE").has_value());
    EXPECT_FALSE(SampleVoice::decode("").has_value());
}

TEST(SampleVoice, ThePackagedVoiceLoads) {
    QFile file(QString::fromLatin1(Resources::sampleVoice()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto voice = SampleVoice::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    ASSERT_TRUE(voice.has_value());
    EXPECT_EQ(voice->rate, 16000);
    EXPECT_GT(voice->samples.size(), std::size_t(3 * 16000));
}

// One player on a capturing device, stepped by a manual clock.
class PlayerTest : public ::testing::Test {
protected:
    ManualClock clock;
    ManualScheduler scheduler{clock};
    std::shared_ptr<CapturingSoundDevice> device = CapturingSoundDevice::make();

    SampleMixServices services(QString voice = QString::fromLatin1(Resources::sampleVoice())) {
        SampleMixServices s;
        s.clock = &clock;
        s.scheduler = &scheduler;
        s.analysis = &BuiltInSoundAnalysis::shared();
        s.makeOutput = device->factory();
        s.voiceResource = voice;
        return s;
    }

    // Lets `seconds` of playback pass in steps: the device plays what the time covers, the clock
    // moves on and the player's steps run; the speech detector is let finish before the next step,
    // so its verdicts come at the times they belong to.
    void play(SampleMixPlayer& player, double seconds, const std::function<void()>& eachStep = {}) {
        const double rate = 16000;
        for (double t = 0; t < seconds - 1e-9; t += SampleMixPlayer::stepSeconds) {
            device->pull(std::size_t(std::lround(rate * SampleMixPlayer::stepSeconds)));
            scheduler.advance(SampleMixPlayer::stepSeconds);
            if (auto* detector = player.speechDetector()) detector->drain();
            if (eachStep) eachStep();
        }
    }
};

// The gains a and b that make a·x + b·y closest to z.
std::pair<double, double> project(const std::vector<float>& z, const std::vector<float>& x, const std::vector<float>& y) {
    double xx = 0, yy = 0, xy = 0, xz = 0, yz = 0;
    for (std::size_t i = 0; i < z.size(); ++i) {
        xx += double(x[i]) * x[i];
        yy += double(y[i]) * y[i];
        xy += double(x[i]) * y[i];
        xz += double(x[i]) * z[i];
        yz += double(y[i]) * z[i];
    }
    const double det = xx * yy - xy * xy;
    return {(xz * yy - yz * xy) / det, (yz * xx - xz * xy) / det};
}

double dB(double ratio) { return 20 * std::log10(ratio); }

TEST_F(PlayerTest, ThePlainMixPlaysVoiceAndMusicAtTheirLevels) {
    SampleMixPlayer player(services());
    player.setVoiceLevel(0.6);
    player.setMusicLevel(0.3);
    player.start();
    EXPECT_TRUE(player.loading());
    scheduler.runDue();
    EXPECT_FALSE(player.loading());
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(player.status(), QString());
    ASSERT_EQ(device->running(), 1);
    EXPECT_EQ(device->sampleRate(), 16000);
    play(player, 14);

    // The captured sound is the voice track (repeating with its silences) and the melody (every
    // 4 s) at 0.45 × their levels.
    const std::vector<float> out = device->captured();
    QFile file(QString::fromLatin1(Resources::sampleVoice()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto voice = SampleVoice::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    ASSERT_TRUE(voice);
    const std::vector<float> track = SampleMixSound::voiceTrack(voice->samples, 16000, false);
    const std::vector<float> music = SampleMixSound::music(16000);
    std::vector<float> voicePart(out.size()), musicPart(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        voicePart[i] = track[i % track.size()];
        musicPart[i] = music[i % music.size()];
    }
    const auto [voiceGain, musicGain] = project(out, voicePart, musicPart);
    EXPECT_NEAR(dB(voiceGain / (0.45 * 0.6)), 0, 0.5);
    EXPECT_NEAR(dB(musicGain / (0.45 * 0.3)), 0, 0.5);
    EXPECT_EQ(player.previewMusicGain(), 1.0);

    // A new level reaches the sound within one step.
    player.setMusicLevel(0.0);
    play(player, 0.16);
    device->clearCaptured();
    play(player, 1);
    const std::vector<float> later = device->captured();
    const std::size_t offset = out.size() + std::size_t(0.16 * 16000);
    double musicEnergy = 0;
    for (std::size_t i = 0; i < later.size(); ++i) {
        const float v = later[i] - 0.45f * 0.6f * track[(offset + i) % track.size()];
        musicEnergy += double(v) * v;
    }
    EXPECT_LT(musicEnergy, 1e-6);
}

TEST_F(PlayerTest, DuckingLowersTheMusicWhileTheVoiceSpeaksAndRestoresItAfter) {
    SampleMixPlayer player(services());
    DuckingSettings live;  // off, no source, no groups: the preview ducks all the same
    live.attenuation = 0.2;
    live.attack = 0.25;
    live.hold = 0.6;
    live.release = 1.0;
    player.start([&] { return live; });
    scheduler.runDue();
    ASSERT_TRUE(player.playing());
    EXPECT_EQ(player.status().toStdString(), SampleMixPlayer::listeningText);

    double lowest = 1;
    bool sawSpeech = false, sawReturning = false;
    play(player, 11.5, [&] {
        lowest = std::min(lowest, player.previewMusicGain());
        sawSpeech = sawSpeech || player.status().toStdString() == SampleMixPlayer::speechText;
        sawReturning = sawReturning || player.status().toStdString() == SampleMixPlayer::returningText;
    });
    // The voice has spoken (from 1 s to about 10.8 s): the music went down to the floor.
    EXPECT_TRUE(sawSpeech);
    EXPECT_NEAR(lowest, 0.2, 1e-9);
    // Fourteen seconds in, the voice has been silent for longer than the hold and the release:
    // the music is back at full level.
    play(player, 2.5);
    EXPECT_TRUE(sawReturning);
    EXPECT_NEAR(player.previewMusicGain(), 1.0, 1e-9);
    EXPECT_EQ(player.status().toStdString(), SampleMixPlayer::listeningText);

    // The melody in the output followed the gain: lowered while the voice spoke, whole after.
    const std::vector<float> out = device->captured();
    QFile file(QString::fromLatin1(Resources::sampleVoice()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto voice = SampleVoice::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    ASSERT_TRUE(voice);
    const std::vector<float> voiceTrack = SampleMixSound::voiceTrack(voice->samples, 16000, true);
    const std::vector<float> music = SampleMixSound::music(16000);
    auto musicLevelAt = [&](double from, double seconds) {
        const auto a = std::size_t(from * 16000), n = std::size_t(seconds * 16000);
        std::vector<float> z(out.begin() + std::ptrdiff_t(a), out.begin() + std::ptrdiff_t(a + n)), x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = voiceTrack[a + i];
            y[i] = music[(a + i) % music.size()];
        }
        double xx = 0, yy = 0, yz = 0;
        for (std::size_t i = 0; i < n; ++i) {
            xx += double(x[i]) * x[i];
            yy += double(y[i]) * y[i];
            yz += double(y[i]) * z[i];
        }
        // While the voice is silent the melody alone is there.
        const double gain = xx > 1e-9 ? project(z, x, y).second : yz / yy;
        return gain / (0.45 * 0.75);
    };
    EXPECT_LT(musicLevelAt(4, 2), 0.5);
    EXPECT_NEAR(dB(musicLevelAt(13.2, 0.8)), 0, 0.5);
    // The preview ends by itself after the voice's tail: 1 s + the sample + 8.5 s.
    play(player, 8);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.status(), QString());
    EXPECT_EQ(device->running(), 0);
}

TEST_F(PlayerTest, StoppingAndDestroyingLeaveNothingRunning) {
    {
        SampleMixPlayer player(services());
        player.start([] { return DuckingSettings(); });
        scheduler.runDue();
        ASSERT_EQ(device->running(), 1);
        player.stop();
        EXPECT_EQ(device->running(), 0);
        EXPECT_EQ(device->alive(), 0);
        EXPECT_EQ(player.speechDetector(), nullptr);
        EXPECT_FALSE(player.playing());

        // Playing on when its owner goes away.
        player.start();
        scheduler.runDue();
        ASSERT_EQ(device->running(), 1);
    }
    EXPECT_EQ(device->running(), 0);
    EXPECT_EQ(device->alive(), 0);
    EXPECT_EQ(scheduler.pending(), 0u);

    // Destroyed while its sample is still loading: the load never starts an output.
    {
        SampleMixPlayer player(services());
        player.start();
    }
    scheduler.runDue();
    EXPECT_EQ(device->starts(), 2);
}

// A scheduler whose work runs even when it was cancelled, as work that was already under way
// when its run was replaced would.
class LateScheduler final : public Scheduler {
public:
    std::shared_ptr<ScheduledWork> runAt(double, std::function<void()> work) override { return runSoon(std::move(work)); }
    std::shared_ptr<ScheduledWork> runSoon(std::function<void()> work) override {
        work_.push_back(std::move(work));
        return std::make_shared<Handle>();
    }
    void recheck() override {}
    // Runs the work waiting now (not what it schedules).
    void runWaiting() {
        auto waiting = std::move(work_);
        work_.clear();
        for (auto& w : waiting) w();
    }

private:
    struct Handle final : ScheduledWork {
        void cancel() override { cancelled = true; }
        bool isCancelled() const override { return cancelled; }
        bool cancelled = false;
    };
    std::vector<std::function<void()>> work_;
};

TEST_F(PlayerTest, WorkOfAnEarlierRunChangesNothing) {
    {
        // Start, stop, start before anything loaded: one run plays, from the beginning.
        SampleMixPlayer player(services());
        player.start();
        player.stop();
        EXPECT_FALSE(player.loading());
        player.start();
        scheduler.runDue();
        EXPECT_TRUE(player.playing());
        EXPECT_EQ(device->starts(), 1);
    }
    {
        // The first start's load completes after the second start: it neither starts a second
        // output nor clears the new run.
        LateScheduler late;
        SampleMixServices s = services();
        s.scheduler = &late;
        SampleMixPlayer player(s);
        player.start();
        player.start();
        late.runWaiting();
        EXPECT_TRUE(player.playing());
        EXPECT_EQ(device->running(), 1);
        EXPECT_EQ(device->starts(), 2);
        player.stop();
    }
    {
        // A failure that the replaced run's output reports late leaves the new run playing.
        SampleMixPlayer player(services());
        player.start();
        scheduler.runDue();
        player.start();
        scheduler.runDue();
        ASSERT_TRUE(player.playing());
        device->failStopped("gone");
        EXPECT_TRUE(player.playing());
        EXPECT_EQ(player.status(), QString());
        // The running output's own failure ends the run with the error; a new start clears it.
        device->fail("gone");
        EXPECT_FALSE(player.playing());
        EXPECT_EQ(player.status().toStdString(), SampleMixPlayer::unavailableText);
        EXPECT_EQ(device->running(), 0);
        player.start();
        EXPECT_EQ(player.status(), QString());
        scheduler.runDue();
        EXPECT_TRUE(player.playing());
    }
}

TEST_F(PlayerTest, WithoutAnOutputDeviceOrVoiceTheSampleIsUnavailable) {
    device->refuseStarts("There is no sound output device.");
    SampleMixPlayer player(services());
    EXPECT_TRUE(player.isAvailable());
    player.start([] { return DuckingSettings(); });
    scheduler.runDue();
    EXPECT_FALSE(player.playing());
    EXPECT_FALSE(player.loading());
    EXPECT_EQ(player.status().toStdString(), "Sample audio is unavailable. Try again.");
    EXPECT_EQ(device->running(), 0);
    EXPECT_EQ(player.speechDetector(), nullptr);

    // A missing voice: not offered, and a start anyway ends with the same text.
    TemporaryFolder folder;
    SampleMixPlayer missing(services(QString::fromStdString((folder.path() / "none.wav").string())));
    EXPECT_FALSE(missing.isAvailable());
    missing.start();
    scheduler.runDue();
    EXPECT_EQ(missing.status().toStdString(), SampleMixPlayer::unavailableText);

    // A refused voice (stereo) the same.
    const auto path = folder.path() / "stereo.wav";
    {
        QFile f(QString::fromStdString(path.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string bytes = wav(2, 16000, 1600);
        f.write(bytes.data(), qint64(bytes.size()));
    }
    SampleMixPlayer stereo(services(QString::fromStdString(path.string())));
    EXPECT_TRUE(stereo.isAvailable());
    stereo.start();
    scheduler.runDue();
    EXPECT_EQ(stereo.status().toStdString(), SampleMixPlayer::unavailableText);
    // Stopping clears the text.
    stereo.stop();
    EXPECT_EQ(stereo.status(), QString());
}

}  // namespace
}  // namespace tonlark
