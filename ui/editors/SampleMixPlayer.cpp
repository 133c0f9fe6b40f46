/*
 * Plays the sample mix and, when given a settings provider, demonstrates ducking on it. start()
 * queues load(), which decodes the voice and calls play(); that opens the output and begins
 * step(), which re-arms itself through the scheduler until the run ends. Each ducking step feeds
 * the voice played so far by the clock to the speech detector and turns its verdict into the music
 * gain. Every start and stop raises run_, and callbacks carry the number they were made with, so
 * work from an earlier run does nothing.
 */
#include "ui/editors/SampleMixPlayer.h"

#include <QFile>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "engine/SpeechDetector.h"
#include "platform/clock/Clock.h"
#include "platform/scheduler/QtScheduler.h"
#include "platform/scheduler/Scheduler.h"
#include "platform/sound/DesktopSoundOutput.h"
#include "platform/speech/SoundAnalysis.h"
#include "resources/Resources.h"
#include "ui/editors/SampleMix.h"

namespace tonlark {
namespace {

std::optional<SampleMixServices>& installedServices() {
    static std::optional<SampleMixServices> services;
    return services;
}

}  // namespace

SampleMixServices SampleMixServices::standard() {
    // The services hold a bare pointer to the scheduler, so it is static and outlives this call.
    static QtScheduler scheduler(SystemClock::shared());
    SampleMixServices s;
    s.clock = &SystemClock::shared();
    s.scheduler = &scheduler;
    s.analysis = &BuiltInSoundAnalysis::shared();
    s.makeOutput = DesktopSoundOutput::factory();
    s.voiceResource = QString::fromLatin1(Resources::sampleVoice());
    return s;
}

const SampleMixServices& SampleMixServices::current() {
    auto& installed = installedServices();
    // Built only on first use, so services installed earlier are kept. Each player copies them,
    // and a later install() reaches only players made afterwards.
    if (!installed) installed = standard();
    return *installed;
}

void SampleMixServices::install(SampleMixServices services) { installedServices() = std::move(services); }

SampleMixPlayer::SampleMixPlayer(QObject* parent) : SampleMixPlayer(SampleMixServices::current(), parent) {}

SampleMixPlayer::SampleMixPlayer(SampleMixServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

SampleMixPlayer::~SampleMixPlayer() {
    // Nothing may play on once the player is gone.
    stop();
}

const Uuid& SampleMixPlayer::previewGroupID() {
    static const Uuid id = Uuid::random();
    return id;
}

bool SampleMixPlayer::isAvailableIn(const SampleMixServices& services) {
    return !services.voiceResource.isEmpty() && QFile::exists(services.voiceResource);
}

void SampleMixPlayer::setMusicLevel(double level) {
    // std::clamp would let NaN through. The new level is heard from the next step() on, as nothing
    // is sent to the render here.
    if (!std::isfinite(level)) return;
    level = std::clamp(level, 0.0, 1.0);
    if (level == musicLevel_) return;
    musicLevel_ = level;
    emit musicLevelChanged();
}

void SampleMixPlayer::setVoiceLevel(double level) {
    if (!std::isfinite(level)) return;
    level = std::clamp(level, 0.0, 1.0);
    if (level == voiceLevel_) return;
    voiceLevel_ = level;
    emit voiceLevelChanged();
}

void SampleMixPlayer::setPlaying(bool v) {
    if (v == playing_) return;
    playing_ = v;
    emit playingChanged();
}

void SampleMixPlayer::setLoading(bool v) {
    if (v == loading_) return;
    loading_ = v;
    emit loadingChanged();
}

void SampleMixPlayer::setStatus(const QString& v) {
    if (v == status_) return;
    status_ = v;
    emit statusChanged();
}

void SampleMixPlayer::setPreviewMusicGain(double v) {
    if (v == previewMusicGain_) return;
    previewMusicGain_ = v;
    emit previewMusicGainChanged();
}

void SampleMixPlayer::start(SettingsProvider provider) {
    // Must come first: it clears provider_ and the status and raises run_, which is captured
    // below.
    stop();
    provider_ = std::move(provider);
    setLoading(true);
    setStatus(QString());
    setPreviewMusicGain(1.0);
    const unsigned run = run_;
    work_ = services_.scheduler->runSoon([this, run] { load(run); });
}

void SampleMixPlayer::stop() {
    ++run_;  // whatever the earlier run left waiting now changes nothing
    if (work_) {
        work_->cancel();
        work_.reset();
    }
    endRun();
    setPlaying(false);
    setLoading(false);
    setStatus(QString());
}

void SampleMixPlayer::endRun() {
    if (detector_) {
        detector_->stop();
        detector_.reset();
    }
    // The output stops before this player lets go of the render it pulls from.
    if (output_) {
        output_->stop();
        output_.reset();
    }
    render_.reset();
    provider_ = nullptr;
}

void SampleMixPlayer::fail(unsigned run) {
    // A late error from an earlier output must not stop the current run.
    if (run != run_) return;
    stop();
    // Set after stop(), which clears the status.
    setStatus(QString::fromLatin1(unavailableText));
}

void SampleMixPlayer::load(unsigned run) {
    if (run != run_) return;
    work_.reset();
    QFile file(services_.voiceResource);
    if (services_.voiceResource.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        fail(run);
        return;
    }
    const QByteArray bytes = file.readAll();
    auto voice = SampleVoice::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!voice) {
        fail(run);
        return;
    }
    setLoading(false);
    play(std::move(voice->samples), voice->rate);
}

void SampleMixPlayer::play(std::vector<float> samples, double rate) {
    const unsigned run = run_;
    // A provider means ducking: the voice plays once, with a long tail that leaves the music time
    // to return. Without one the voice loops until stop().
    const bool ducking = bool(provider_);
    rate_ = rate;
    render_ = std::make_shared<SampleMixRender>(SampleMixSound::voiceTrack(samples, rate, ducking),
                                                SampleMixSound::music(rate), !ducking, float(voiceLevel_),
                                                float(musicLevel_));
    if (ducking) {
        try {
            // Made before the output, so a failure here comes before any sound.
            detector_ = std::make_unique<SpeechDetector>(rate, *services_.analysis, *services_.clock);
        } catch (const std::exception&) {
            fail(run);
            return;
        }
    }
    auto output = services_.makeOutput ? services_.makeOutput() : nullptr;
    std::string error;
    // The sound callback holds its own reference to the render and touches no member of the
    // player, as it runs on the output's thread.
    std::shared_ptr<SampleMixRender> render = render_;
    QPointer<SampleMixPlayer> self(this);
    const bool started = output && output->start(
                                       rate, [render](float* out, std::size_t frames) { render->render(out, frames); },
                                       [self, run](const std::string&) {
                                           if (self) self->fail(run);
                                       },
                                       error);
    if (!started) {
        fail(run);
        return;
    }
    output_ = std::move(output);
    setPlaying(true);
    setStatus(ducking ? QString::fromLatin1(listeningText) : QString());
    // Played frames are reckoned from this moment, so it is taken once the output runs.
    startTime_ = services_.clock->uptime();
    envelope_ = DuckingEnvelope();
    cursor_ = 0;
    lastLoud_.reset();
    step(run);
}

void SampleMixPlayer::scheduleStep(unsigned run) {
    work_ = services_.scheduler->runAt(services_.clock->continuous() + stepSeconds, [this, run] { step(run); });
}

void SampleMixPlayer::step(unsigned run) {
    if (run != run_ || !render_) return;
    render_->setVoiceGain(float(voiceLevel_));
    double musicGain = 1.0;
    if (provider_ && detector_) {
        const std::vector<float>& voice = render_->voice();
        const double now = services_.clock->uptime();
        // A negative value cannot be cast to std::size_t, hence the floor of 0. At 48,000 Hz, 0.5
        // s gives 24,000 frames.
        const double elapsedSeconds = std::max(0.0, rate_ * (now - startTime_));
        const auto elapsed = std::size_t(elapsedSeconds);
        const std::size_t playedEnd = std::min(voice.size(), elapsed);
        if (playedEnd > cursor_) {
            // Only frames from cursor_ up to playedEnd go in, so each is analysed once and in
            // order.
            detector_->enqueue(std::vector<float>(voice.begin() + std::ptrdiff_t(cursor_),
                                                  voice.begin() + std::ptrdiff_t(playedEnd)),
                               false);
            // Asked again at each pass, so edits made during the preview take effect.
            DuckingSettings settings = provider_();
            // -40 dB gives an amplitude of 0.01.
            const auto threshold = float(std::pow(10.0, settings.thresholdDB / 20));
            const bool loud = std::any_of(voice.begin() + std::ptrdiff_t(cursor_),
                                          voice.begin() + std::ptrdiff_t(playedEnd),
                                          [threshold](float v) { return std::fabs(v) >= threshold; });
            if (loud) lastLoud_ = now;
            const SpeechDetector::Verdict verdict = detector_->verdict();
            // Speech needs both a recent positive result and a recent sample at or over the
            // threshold, so quiet speech does not duck the music.
            const bool speaking = verdict.lastResult && verdict.lastResult->time <= now &&
                                  now - verdict.lastResult->time <= speechFreshSeconds && verdict.lastResult->speech &&
                                  lastLoud_ && now - *lastLoud_ < loudFreshSeconds;
            // The preview ducks its own group whatever the settings' switch, source and targets
            // say; the remaining fields stay as provided.
            settings.enabled = true;
            settings.sourceID = "sample";
            settings.targetGroups = {previewGroupID()};
            musicGain = envelope_.update(speaking ? std::optional<float>(1.0f) : std::nullopt, settings, now);
            setPreviewMusicGain(musicGain);
            // A detector problem outranks the other texts. Without speech, a gain of 0.95 reads as
            // returning and 0.995 as listening.
            if (verdict.problem) {
                setStatus(QString::fromStdString(*verdict.problem));
            } else if (speaking) {
                setStatus(QString::fromUtf8(speechText));
            } else if (musicGain < 0.99) {
                setStatus(QString::fromLatin1(returningText));
            } else {
                setStatus(QString::fromLatin1(listeningText));
            }
        }
        if (elapsed >= voice.size()) {
            // The voice and its tail have played: the preview ends by itself.
            stop();
            // stop() has released render_, so the code below must not run.
            return;
        }
        cursor_ = std::max(cursor_, playedEnd);
    }
    // In the plain mix the factor stays 1 and the music level passes through alone.
    render_->setMusicGain(float(musicGain * musicLevel_));
    scheduleStep(run);
}

}  // namespace tonlark
