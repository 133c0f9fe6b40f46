#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/SerialQueue.h"
#include "platform/clock/Clock.h"
#include "platform/speech/SoundAnalysis.h"

namespace tonlark {

// Decides whether someone is speaking in one application's audio. The owner hands it drained
// blocks of mono samples on the main thread; classification runs on the detector's own serial
// queue, and the latest verdict, stamped with the system uptime, waits under a lock for the owner
// to read. A backlog of five blocks drops the newest and makes the next accepted block start a
// fresh analyzer, so the classifier never sees a stream with a gap.
class SpeechDetector final : public ResultsObserver {
public:
    class DetectorError final : public std::runtime_error {
    public:
        enum class Kind { unavailable };
        explicit DetectorError(Kind k) : std::runtime_error("Speech detection unavailable"), kind(k) {}
        Kind kind;
    };

    struct Result {
        double time = 0;  // system uptime, seconds
        bool speech = false;
    };
    struct Verdict {
        std::optional<Result> lastResult;
        std::optional<std::string> problem;
    };

    static constexpr int kBacklog = 5;
    static constexpr const char* kUnavailable = "Speech detection unavailable";

    // Throws DetectorError for a rate outside 8,000 ... 192,000 Hz or a classifier without
    // "speech"; the platform's own failures pass through.
    SpeechDetector(double sampleRate, SoundAnalysis& analysis, const Clock& clock);
    // Stops and waits for the queue to finish.
    ~SpeechDetector() override;
    SpeechDetector(const SpeechDetector&) = delete;
    SpeechDetector& operator=(const SpeechDetector&) = delete;

    // Main thread: hands a block to the queue without waiting for classification. An empty block
    // is ignored.
    void enqueue(std::vector<float> samples, bool reset);
    // Ends detection; nothing more is processed or reported. Safe to call again.
    void stop();

    // The latest verdict and failure text, read under the lock.
    Verdict verdict() const;
    int pending() const;

    // Waits until every block handed over so far has been classified and its results reported
    // (for tests and previews that need a settled verdict). Not from the classifier's callbacks.
    void drain();

    // The classifier's observer callbacks (the platform's threads).
    void requestDidProduceResult(const ClassifySoundRequest& request, const ClassificationResult& result) override;
    void requestDidFail(const ClassifySoundRequest& request, const std::string& error) override;
    void requestDidComplete(const ClassifySoundRequest& request) override;

private:
    void configure();
    void process(const std::vector<float>& samples, bool reset);

    SoundAnalysis& analysis_;
    const Clock& clock_;
    mutable std::mutex lock_;  // guards pending_, resetRequired_, stopped_, lastResult_, problem_
    int pending_ = 0;
    bool resetRequired_ = false;
    bool stopped_ = false;
    std::optional<Result> lastResult_;
    std::optional<std::string> problem_;
    std::optional<AnalysisFormat> format_;
    // Used only on the queue (and in the constructor, before the queue has work).
    std::unique_ptr<AudioStreamAnalyzer> analyzer_;
    std::int64_t position_ = 0;
    SerialQueue queue_{"com.brantel.Tonlark.speech"};  // last: destroyed (and joined) first
};

}  // namespace tonlark
