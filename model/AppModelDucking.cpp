// Speech-triggered ducking: speech detection on the voice application's session, the trigger
// level, and the envelope that lowers the target groups.

#include <cmath>
#include <exception>
#include <vector>

#include "engine/ProcessMonitor.h"
#include "engine/SpeechDetector.h"
#include "engine/render/MeterState.h"
#include "engine/render/RenderState.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"

namespace tonlark {

namespace {

constexpr const char* speechUnavailableStatus = "Speech detection unavailable";
constexpr const char* speechRestartingStatus = "Speech detection restarting";
constexpr const char* speechDetectedStatus = "Speech detected";
constexpr const char* listeningStatus = "Listening for speech";
constexpr double verdictLifetime = 1.2;     // seconds a detection result counts
constexpr double triggerLifetime = 1.5;     // seconds a level above the threshold counts
constexpr double gainMoveToApply = 0.0001;  // smaller moves of the ducking gain are not pushed

}  // namespace

// Returns whether the voice application is speaking at this moment. It needs ducking switched on,
// a source, at least one target group and a running session for the source; when one of these is
// lacking, detection is torn down. A session seen for the first time gets its detector here, and
// later calls feed that detector and read its verdict.
bool AppModel::detectSpeech(double now) {
    const DuckingSettings& settings = mixer_->ducking();
    const auto session = settings.sourceID ? monitors_.find(*settings.sourceID) : monitors_.end();
    if (!settings.enabled || !settings.sourceID || settings.targetGroups.empty() ||
        session == monitors_.end()) {
        stopSpeechDetection();
        return false;
    }
    const MonitorPointer voice = session->second;

    if (speechMonitor_.lock() != voice) {
        // A new session for the voice application (first use, or control started or ended).
        stopSpeechDetection();
        // Remembered before the setup can fail: after a failure the next call finds the same
        // session, skips this block and returns false for want of a detector, so the setup is not
        // retried on every step.
        speechMonitor_ = voice;
        std::unique_ptr<SpeechDetector> detector;
        try {
            if (services_.speechAnalysis == nullptr)
                throw SpeechDetector::DetectorError(SpeechDetector::DetectorError::Kind::unavailable);
            detector =
                std::make_unique<SpeechDetector>(voice->analysisRate(), *services_.speechAnalysis, clock_);
        } catch (const std::exception&) {
            assign(speechStatus_, std::string(speechUnavailableStatus), &AppModel::speechStatusUpdated);
            return false;
        }
        // A controlled session's ring is fed from its input side, before the user's gain.
        const bool ringOn = voice->gain() != nullptr    ? enableRenderAnalysis(voice->gain())
                            : voice->meter() != nullptr ? enableAnalysis(voice->meter())
                                                        : false;
        if (!ringOn) {
            detector->stop();
            assign(speechStatus_, std::string(speechUnavailableStatus), &AppModel::speechStatusUpdated);
            return false;
        }
        // The detector stays local until the ring is on, so speechDetector_ is set only when both
        // have succeeded.
        speechDetector_ = std::move(detector);
    }
    if (!speechDetector_) return false;

    bool overflowed = false;
    const auto capacity = static_cast<std::uint32_t>(speechBuffer_.size());
    std::uint32_t count = 0;
    if (voice->gain() != nullptr) {
        count = readRenderAnalysis(voice->gain(), speechBuffer_.data(), capacity, overflowed);
    } else if (voice->meter() != nullptr) {
        count = readAnalysis(voice->meter(), speechBuffer_.data(), capacity, overflowed);
    }
    // An overflow means that samples were lost, so what was just read is not passed on. The stop
    // forgets the session, which makes the next call build a new detector; the restarting status
    // is set after it because the stop writes a status of its own.
    if (overflowed) {
        stopSpeechDetection();
        assign(speechStatus_, std::string(speechRestartingStatus), &AppModel::speechStatusUpdated);
        return false;
    }
    if (count > 0) {
        speechDetector_->enqueue(std::vector<float>(speechBuffer_.begin(), speechBuffer_.begin() + count),
                                 false);
        std::fill(speechBuffer_.begin(), speechBuffer_.begin() + count, 0.0f);
    }

    const SpeechDetector::Verdict verdict = speechDetector_->verdict();
    // A result that is too old or dated after now is ignored: one from 10.0 counts at 11.0 but not
    // at 11.3.
    if (verdict.lastResult && now - verdict.lastResult->time >= 0 &&
        now - verdict.lastResult->time <= verdictLifetime) {
        const bool speech = verdict.lastResult->speech;
        assign(
            speechStatus_,
            verdict.problem ? *verdict.problem : std::string(speech ? speechDetectedStatus : listeningStatus),
            &AppModel::speechStatusUpdated);
        return speech;
    }
    assign(speechStatus_, verdict.problem ? *verdict.problem : std::string(listeningStatus),
           &AppModel::speechStatusUpdated);
    return false;
}

// One ducking step. Speech alone is not enough: it must coincide with a trigger level from less
// than 1.5 seconds ago. Together they give the envelope a signal of 1, otherwise it gets none, and
// effectiveGain multiplies the resulting gain into the level of the targets.
void AppModel::stepDucking(double now, std::optional<float> triggerLevel) {
    const double previousGain = duckingGain_;
    const bool speech = detectSpeech(now);
    const DuckingSettings settings = mixer_->ducking();

    // The threshold is in decibels and the level is linear: -40 dB gives 10^(-2) = 0.01, so a
    // level of 0.02 renews the trigger time.
    if (triggerLevel && std::pow(10.0, settings.thresholdDB / 20.0) <= double(*triggerLevel)) {
        recentTriggerSound_ = now;
    }
    // Speech the user cannot hear does not duck.
    if (settings.sourceID) {
        const auto row = rows_.find(*settings.sourceID);
        if (row != rows_.end() && row->second->controlling() &&
            effectiveGain(*settings.sourceID, row->second->setting()) == 0) {
            recentTriggerSound_.reset();
        }
    }
    std::optional<float> signal;
    if (speech && recentTriggerSound_ && now >= *recentTriggerSound_ &&
        now - *recentTriggerSound_ < triggerLifetime) {
        signal = 1.0f;
    }
    assign(duckingGain_, duckingEnvelope_.update(signal, settings, now), &AppModel::duckingGainUpdated);
    assign(duckingActive_, duckingEnvelope_.triggered(), &AppModel::duckingActiveUpdated);
    // A larger move goes to the sessions at once; a smaller one is stored all the same and counts
    // in the next push of the settings.
    if (std::abs(duckingGain_ - previousGain) > gainMoveToApply) applyAllSettings();
}

void AppModel::stopSpeechDetection() {
    if (const MonitorPointer voice = speechMonitor_.lock()) {
        if (voice->gain() != nullptr) disableRenderAnalysis(voice->gain());
        if (voice->meter() != nullptr) disableAnalysis(voice->meter());
    }
    speechMonitor_.reset();
    if (speechDetector_) {
        speechDetector_->stop();
        speechDetector_.reset();
    }
    // A trigger from before the stop must not combine with speech found by a later detector.
    recentTriggerSound_.reset();
    assign(speechStatus_, std::string(speechWaitingStatus), &AppModel::speechStatusUpdated);
}

// Needs the sessions still in monitors_, since the last step pushes the restored gain of 1 into
// them; stopMonitoring therefore calls it before it stops and clears them.
void AppModel::stopDucking() {
    stopSpeechDetection();
    duckingEnvelope_.reset();
    assign(duckingActive_, false, &AppModel::duckingActiveUpdated);
    assign(duckingGain_, 1.0, &AppModel::duckingGainUpdated);
    applyAllSettings();
}

}  // namespace tonlark
