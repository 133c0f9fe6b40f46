/*
 * Feeds blocks of mono samples to a sound classifier on a serial queue and keeps its latest
 * verdict for the owner. enqueue decides under the lock whether a block is accepted and whether it
 * must restart the analyzer, process does the work on the queue, and the classifier's callbacks
 * write the verdict. After construction analyzer_ and position_ are touched only by queued work,
 * so they need no lock.
 */
#include "engine/SpeechDetector.h"

#include <algorithm>
#include <cmath>

namespace tonlark {
namespace {

constexpr int kClassifierVersion = 1;

}  // namespace

SpeechDetector::SpeechDetector(double sampleRate, SoundAnalysis& analysis, const Clock& clock)
    : analysis_(analysis), clock_(clock) {
    // NaN compares false with both bounds, so it needs the separate test.
    if (!std::isfinite(sampleRate) || sampleRate < 8'000 || sampleRate > 192'000) {
        throw DetectorError(DetectorError::Kind::unavailable);
    }
    format_ = AnalysisFormat::standard(sampleRate, 1);
    if (!format_) throw DetectorError(DetectorError::Kind::unavailable);
    configure();
}

SpeechDetector::~SpeechDetector() {
    // stop queues the analyzer's removal and drain waits for it, so the analyzer is gone while its
    // observer, this object, is still whole.
    stop();
    queue_.drain();
}

void SpeechDetector::configure() {
    auto request = analysis_.makeClassifySoundRequest(kClassifierVersion);
    const auto& known = request->knownClassifications();
    if (std::find(known.begin(), known.end(), "speech") == known.end()) {
        throw DetectorError(DetectorError::Kind::unavailable);
    }
    request->windowDuration = MediaTime{16'000, 16'000};
    request->overlapFactor = 0.5;
    auto analyzer = analysis_.makeStreamAnalyzer(*format_);
    analyzer->addRequest(std::move(request), this);
    // Kept only once the request is attached. If a step above throws during a rebuild, analyzer_
    // stays empty and the next block tries again.
    analyzer_ = std::move(analyzer);
    position_ = 0;
}

void SpeechDetector::enqueue(std::vector<float> samples, bool reset) {
    if (samples.empty()) return;
    bool carryReset;
    {
        std::lock_guard lock(lock_);
        if (stopped_) return;
        // pending_ includes the block being processed: with five unfinished, a sixth is dropped.
        if (pending_ >= kBacklog) {
            // Behind: drop this block, and never show a verdict that is going stale meanwhile.
            resetRequired_ = true;
            lastResult_.reset();
            return;
        }
        // If block 6 was dropped, block 7 carries a reset even when the caller passed false, and
        // block 8 continues normally.
        carryReset = reset || resetRequired_;
        resetRequired_ = false;
        ++pending_;
    }
    queue_.async([this, box = std::move(samples), carryReset] { process(box, carryReset); });
}

void SpeechDetector::process(const std::vector<float>& samples, bool reset) {
    bool stopped;
    {
        std::lock_guard lock(lock_);
        stopped = stopped_;
    }
    if (!stopped) {
        try {
            // Without an analyzer (a rebuild failed before) every block asks for one again.
            if (reset || !analyzer_) {
                if (analyzer_) analyzer_->removeAllRequests();
                analyzer_.reset();
                configure();
                // Released at the end of this branch, before analyze, because a result callback
                // takes the same mutex.
                std::lock_guard lock(lock_);
                lastResult_.reset();
            }
            auto buffer = AudioPCMBuffer::make(*format_, static_cast<std::uint32_t>(samples.size()));
            if (!buffer) throw DetectorError(DetectorError::Kind::unavailable);
            std::copy(samples.begin(), samples.end(), buffer->channelData(0));
            buffer->setFrameLength(static_cast<std::uint32_t>(samples.size()));
            analyzer_->analyze(*buffer, position_);
            // Counts samples since the last rebuild: after a first block of 512 at position 0, the
            // next starts at 512.
            position_ += static_cast<std::int64_t>(samples.size());
        } catch (const std::exception&) {
            std::lock_guard lock(lock_);
            problem_ = kUnavailable;
            lastResult_.reset();
            // The stream now has a gap (or no analyzer): the next block starts afresh.
            resetRequired_ = true;
        }
    }
    std::lock_guard lock(lock_);
    // Reached for skipped and failed blocks too; otherwise they would fill the backlog for good.
    --pending_;
}

void SpeechDetector::stop() {
    {
        std::lock_guard lock(lock_);
        if (stopped_) return;
        stopped_ = true;
        lastResult_.reset();
    }
    // Blocks queued earlier run before this but see stopped_ and skip the analyzer.
    queue_.async([this] {
        if (analyzer_) analyzer_->removeAllRequests();
        analyzer_.reset();
    });
}

void SpeechDetector::drain() {
    queue_.async([this] {
        if (analyzer_) analyzer_->completeAnalysis();
    });
    queue_.drain();
}

SpeechDetector::Verdict SpeechDetector::verdict() const {
    std::lock_guard lock(lock_);
    return {lastResult_, problem_};
}

int SpeechDetector::pending() const {
    std::lock_guard lock(lock_);
    return pending_;
}

void SpeechDetector::requestDidProduceResult(const ClassifySoundRequest&, const ClassificationResult& result) {
    const Classification* speech = result.classification("speech");
    // A result without "speech" means silence; a confidence of exactly 0.5 counts as speaking.
    const bool speaking = speech != nullptr && speech->confidence >= 0.5;
    const double now = clock_.uptime();
    std::lock_guard lock(lock_);
    // A result that arrives late must not bring back the verdict that stop cleared.
    if (stopped_) return;
    lastResult_ = Result{now, speaking};
    problem_.reset();
}

void SpeechDetector::requestDidFail(const ClassifySoundRequest&, const std::string&) {
    std::lock_guard lock(lock_);
    problem_ = kUnavailable;
    lastResult_.reset();
}

void SpeechDetector::requestDidComplete(const ClassifySoundRequest&) {}

}  // namespace tonlark
