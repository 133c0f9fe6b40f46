/*
 * Classifies a mono stream in overlapping windows on a worker thread and reports speech and
 * silence for each window. Callers copy buffers into a queue, and the worker takes them out in
 * order and feeds each to every request's own classifier. Completion travels through the same
 * queue as a marker, so it is told after the buffers queued before it. Two mutexes are involved:
 * one for the queue and counters, one held while a job is processed. Where both are needed, the
 * processing mutex is taken first.
 */
#include "platform/speech/SoundAnalysis.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/speech/SpeechClassifier.h"

namespace tonlark {

// The constructor is private, so every format starts from these checks: a finite positive rate,
// which also excludes NaN, and at least one channel.
std::optional<AnalysisFormat> AnalysisFormat::standard(double sampleRate, std::uint32_t channels) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0 || channels == 0) return std::nullopt;
    return AnalysisFormat(sampleRate, channels);
}

// Channels lie one after another, each `capacity` samples long: with 48000 frames and 2 channels,
// channel 1 starts at sample 48000 of 96000. The product is widened first so that it cannot
// overflow 32 bits.
AudioPCMBuffer::AudioPCMBuffer(const AnalysisFormat& format, std::uint32_t capacity)
    : format_(format), capacity_(capacity), samples_(std::size_t{capacity} * format.channelCount()) {}

std::unique_ptr<AudioPCMBuffer> AudioPCMBuffer::make(const AnalysisFormat& format, std::uint32_t frameCapacity) {
    if (frameCapacity == 0) return nullptr;
    return std::unique_ptr<AudioPCMBuffer>(new AudioPCMBuffer(format, frameCapacity));
}

namespace {

constexpr int kSpeechClassifierVersion = 1;

// An analyzer with a worker thread: buffers are copied into a queue and classified in order.
class SoundStreamAnalyzer final : public AudioStreamAnalyzer {
public:
    explicit SoundStreamAnalyzer(const AnalysisFormat& format) : format_(format), worker_([this] { run(); }) {}

    // Jobs still queued are dropped, while one being processed is finished. The flag is set under
    // the mutex so that a thread about to wait cannot miss the wake-up. Must not run on the
    // worker, which cannot join itself.
    ~SoundStreamAnalyzer() override {
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
        }
        wake_.notify_all();
        done_.notify_all();
        worker_.join();
    }

    void addRequest(std::shared_ptr<const ClassifySoundRequest> request, ResultsObserver* observer) override {
        if (!request || observer == nullptr) throw SoundAnalysisError("No request or observer");
        if (format_.channelCount() != 1) throw SoundAnalysisError("The classifier takes one channel");
        const double window = request->windowDuration.seconds();
        // Written as negated ranges so that NaN is refused too. An overlap below 1 means each
        // window starts later than the one before.
        if (!(window >= 0.1 && window <= 10) || !(request->overlapFactor >= 0 && request->overlapFactor < 1)) {
            throw SoundAnalysisError("Unsupported window");
        }
        // Waits for the job in progress, so this must not be called from an observer callback,
        // where the worker already holds this mutex. The new run also receives buffers that are
        // queued but not yet processed.
        std::lock_guard working(working_);
        std::lock_guard lock(mutex_);
        auto classifier = std::make_unique<SpeechClassifier>(format_.sampleRate(), window, request->overlapFactor);
        runs_.push_back(Run{std::move(request), observer, std::move(classifier)});
    }

    void removeAllRequests() override {
        // Waits for a buffer being classified, unless called from one of its callbacks.
        std::unique_lock working(working_, std::defer_lock);
        if (std::this_thread::get_id() != worker_.get_id()) working.lock();
        std::lock_guard lock(mutex_);
        runs_.clear();
    }

    // Copies the used frames of channel 0, so the caller may reuse the buffer at once. A wrong
    // format does not throw here; the worker reports it to the observers when the job's turn
    // comes.
    void analyze(const AudioPCMBuffer& buffer, std::int64_t framePosition) override {
        Job job;
        job.position = framePosition;
        job.formatMatches = buffer.format() == format_;
        const float* data = buffer.channelData(0);
        job.samples.assign(data, data + buffer.frameLength());
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_all();
    }

    void completeAnalysis() override {
        std::unique_lock lock(mutex_);
        Job complete;
        complete.complete = true;
        jobs_.push_back(std::move(complete));
        wake_.notify_all();
        // The marker is queued and the ticket drawn under one lock, so both have the same order.
        // If two threads wait with tickets 1 and 2, the first marker processed releases only
        // ticket 1. Destruction also ends the wait.
        const std::uint64_t ticket = ++completeRequested_;
        done_.wait(lock, [&] { return completeDone_ >= ticket || quitting_; });
    }

private:
    struct Run {
        std::shared_ptr<const ClassifySoundRequest> request;
        ResultsObserver* observer;
        std::unique_ptr<SpeechClassifier> classifier;
        std::int64_t nextPosition = 0;
        std::int64_t streamStart = 0;  // where the classifier's frame 0 lies in the stream
        bool started = false;
    };
    // Either a buffer's samples or, with `complete` set, a marker whose other fields are not read.
    struct Job {
        std::vector<float> samples;
        std::int64_t position = 0;
        bool formatMatches = true;
        bool complete = false;
    };

    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return quitting_ || !jobs_.empty(); });
                if (quitting_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Taken after `mutex_` is released: holding both in that order could deadlock with
            // `addRequest`. It also lets `analyze` queue more buffers while this one is
            // classified.
            std::lock_guard working(working_);
            if (job.complete) {
                // Observers are told before the counter rises, so these callbacks have returned by
                // the time `completeAnalysis` does.
                for (auto& r : runs_) r.observer->requestDidComplete(*r.request);
                std::lock_guard lock(mutex_);
                ++completeDone_;
                done_.notify_all();
                continue;
            }
            for (auto& r : runs_) process(r, job);
        }
    }

    // Runs under `working_`, which keeps `runs_` unchanged while callbacks are made.
    void process(Run& r, const Job& job) {
        // Returns without advancing `nextPosition`, so a skipped buffer leaves a gap and the next
        // good one restarts the windows.
        if (!job.formatMatches) {
            r.observer->requestDidFail(*r.request, "The buffer's format does not match the analyzer's");
            return;
        }
        if (!r.started || job.position != r.nextPosition) {
            // A new stream, or one that jumped: start the windows afresh from here.
            r.classifier->reset();
            r.streamStart = job.position;
            r.started = true;
        }
        // After 4800 frames at position 0, the next buffer is expected at 4800. One at 20000
        // instead resets the classifier and sets `streamStart` to 20000, so a window at its frame
        // 0 is reported at 20000.
        r.nextPosition = job.position + static_cast<std::int64_t>(job.samples.size());
        const auto rate = static_cast<std::int32_t>(std::lround(format_.sampleRate()));
        r.classifier->append(job.samples.data(), job.samples.size(), [&](const SpeechClassifier::Window& w) {
            ClassificationResult result;
            result.start = {r.streamStart + w.startFrame, rate};
            result.duration = {w.frameCount, rate};
            // Silence is all or nothing, and exactly -60 dB is not silent. It is judged apart from
            // the speech confidence, so the two values need not add up to 1.
            const bool silent = w.features.levelDB < -60;
            result.classifications = {{"speech", w.confidence}, {"silence", silent ? 1.0 : 0.0}};
            r.observer->requestDidProduceResult(*r.request, result);
        });
    }

    const AnalysisFormat format_;
    std::mutex mutex_;        // guards jobs_, quitting_, the completion counters and changes of runs_
    std::mutex working_;      // held while a job is processed
    std::condition_variable wake_, done_;
    std::deque<Job> jobs_;
    std::vector<Run> runs_;
    bool quitting_ = false;
    std::uint64_t completeRequested_ = 0, completeDone_ = 0;
    std::thread worker_;  // last: starts once everything above exists
};

}  // namespace

// The request comes with its default window and overlap. Change them before `addRequest`, which
// reads them once to build the classifier.
std::shared_ptr<ClassifySoundRequest> BuiltInSoundAnalysis::makeClassifySoundRequest(int classifierVersion) {
    if (classifierVersion != kSpeechClassifierVersion) throw SoundAnalysisError("No such classifier version");
    return std::make_shared<ClassifySoundRequest>(classifierVersion, std::vector<std::string>{"speech", "silence"});
}

// Only the rate is checked here. An analyzer for several channels can be made, but `addRequest`
// then refuses every request.
std::unique_ptr<AudioStreamAnalyzer> BuiltInSoundAnalysis::makeStreamAnalyzer(const AnalysisFormat& format) {
    if (format.sampleRate() < 4'000 || format.sampleRate() > 384'000) {
        throw SoundAnalysisError("Unsupported sample rate");
    }
    return std::make_unique<SoundStreamAnalyzer>(format);
}

BuiltInSoundAnalysis& BuiltInSoundAnalysis::shared() {
    static BuiltInSoundAnalysis analysis;
    return analysis;
}

}  // namespace tonlark
