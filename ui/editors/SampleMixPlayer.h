#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

#include "core/DuckingSettings.h"
#include "core/Uuid.h"
#include "platform/sound/SoundOutput.h"

namespace tonlark {

class Clock;
class Scheduler;
class ScheduledWork;
class SampleMixRender;
class SoundAnalysis;
class SpeechDetector;

// The services the sample-mix preview runs on. The program's (`standard`) are the machine's
// clocks, Qt timers, the built-in sound classifier, the desktop's sound output and the packaged
// voice; tests and the gallery install their own before they make a player.
struct SampleMixServices final {
    const Clock* clock = nullptr;
    Scheduler* scheduler = nullptr;
    SoundAnalysis* analysis = nullptr;
    SoundOutputFactory makeOutput;
    QString voiceResource;  // a Qt resource path (or a file)

    static SampleMixServices standard();
    // What players made without services of their own use (the standard ones until installed).
    static const SampleMixServices& current();
    static void install(SampleMixServices services);
};

// The offline preview: the packaged voice over a synthesised melody through a sound output of its
// own. Without a settings provider it plays the plain mix, the voice (with 1 s of silence before
// and 1.5 s after it) and the melody looping until stopped. With one it also hands the voice, as it
// plays, to the speech detector, lowers the music with the ducking envelope under the provider's
// live settings, and ends by itself after the voice and an 8.5 s tail.
//
// Every field changes on the main thread; a step every 80 ms applies the levels and, while
// ducking, the envelope's gain. Each start is a run of its own: work left from an earlier run (a
// load, a step, a failure of its output) changes nothing. Destroying the player stops it.
// Not final: the QML engine derives from the types it creates.
class SampleMixPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(double previewMusicGain READ previewMusicGain NOTIFY previewMusicGainChanged)
    Q_PROPERTY(double musicLevel READ musicLevel WRITE setMusicLevel NOTIFY musicLevelChanged)
    Q_PROPERTY(double voiceLevel READ voiceLevel WRITE setVoiceLevel NOTIFY voiceLevelChanged)
    Q_PROPERTY(bool available READ isAvailable CONSTANT)

public:
    using SettingsProvider = std::function<DuckingSettings()>;

    static constexpr const char* unavailableText = "Sample audio is unavailable. Try again.";
    static constexpr const char* listeningText = "Listening to sample";
    static constexpr const char* speechText = "Speech detected \u00b7 lowering music";
    static constexpr const char* returningText = "Music returning";
    static constexpr double stepSeconds = 0.08;
    static constexpr double speechFreshSeconds = 1.2;
    static constexpr double loudFreshSeconds = 0.6;

    explicit SampleMixPlayer(QObject* parent = nullptr);
    SampleMixPlayer(SampleMixServices services, QObject* parent = nullptr);
    ~SampleMixPlayer() override;

    bool playing() const { return playing_; }
    bool loading() const { return loading_; }
    QString status() const { return status_; }
    double previewMusicGain() const { return previewMusicGain_; }
    double musicLevel() const { return musicLevel_; }
    double voiceLevel() const { return voiceLevel_; }
    void setMusicLevel(double level);
    void setVoiceLevel(double level);

    // Whether the packaged voice is present (not whether it can be read).
    static bool isAvailableIn(const SampleMixServices& services);
    bool isAvailable() const { return isAvailableIn(services_); }

    // Stops any preview, then starts anew: with a provider in the ducking mode, else the plain mix.
    // Returns at once; the sample loads on a later turn of the main loop.
    void start(SettingsProvider provider = {});
    // The plain mix (for views).
    Q_INVOKABLE void startPlain() { start(); }
    // Ends any preview at once and leaves the player idle with no status.
    Q_INVOKABLE void stop();

    // The group the preview's own settings target; no group of the library has it.
    static const Uuid& previewGroupID();

    // What a test looks at.
    bool engineRunning() const { return output_ != nullptr; }
    SpeechDetector* speechDetector() const { return detector_.get(); }

signals:
    void playingChanged();
    void loadingChanged();
    void statusChanged();
    void previewMusicGainChanged();
    void musicLevelChanged();
    void voiceLevelChanged();

private:
    void setPlaying(bool v);
    void setLoading(bool v);
    void setStatus(const QString& v);
    void setPreviewMusicGain(double v);

    void load(unsigned run);
    void fail(unsigned run);
    void play(std::vector<float> samples, double rate);
    void step(unsigned run);
    void scheduleStep(unsigned run);
    void endRun();

    SampleMixServices services_;
    bool playing_ = false;
    bool loading_ = false;
    QString status_;
    double previewMusicGain_ = 1.0;
    double musicLevel_ = 0.75;
    double voiceLevel_ = 0.8;

    unsigned run_ = 0;  // the current run's number; every start and stop begins a new one
    SettingsProvider provider_;
    std::shared_ptr<ScheduledWork> work_;  // the pending load or step
    std::unique_ptr<SoundOutput> output_;
    std::shared_ptr<SampleMixRender> render_;
    std::unique_ptr<SpeechDetector> detector_;
    DuckingEnvelope envelope_;
    double rate_ = 0;
    double startTime_ = 0;
    std::size_t cursor_ = 0;
    std::optional<double> lastLoud_;
};

}  // namespace tonlark
