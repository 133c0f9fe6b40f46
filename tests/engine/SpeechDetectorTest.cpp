/*
 * Drives the speech detector with a fake sound-analysis service and a hand-moved clock, then once
 * with the built-in classifier. Blocks go in through enqueue, are analysed in order, and drain
 * waits for them; results come back through the observer that the detector registered, and verdict
 * shows the latest one. The fake keeps its records outside its analyzers, so they survive when the
 * detector replaces one. Tests can hold an analyzer inside a block, make requests or analyzers
 * fail, and deliver results themselves.
 */
#include "engine/SpeechDetector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/speech/Signals.h"

namespace tonlark {
namespace {

// A sound-analysis service whose analyzers record what they are given and can be held up.
class FakeAnalysis final : public SoundAnalysis {
public:
    // Holds no state beyond a reference to the service, which must therefore outlive it.
    class Analyzer final : public AudioStreamAnalyzer {
    public:
        explicit Analyzer(FakeAnalysis& owner) : owner_(owner) {}
        void addRequest(std::shared_ptr<const ClassifySoundRequest> request, ResultsObserver* observer) override {
            std::lock_guard lock(owner_.mutex);
            owner_.request = std::move(request);
            owner_.observer = observer;
        }
        void removeAllRequests() override {
            std::lock_guard lock(owner_.mutex);
            owner_.observer = nullptr;
            ++owner_.removals;
        }
        // Records the block before waiting at the gate, so waitForAnalyzed returns while that
        // block is still held. Waiting gives up the mutex, which lets the test inspect the fake
        // and call release. The block is labelled with the number of analyzers made so far, which
        // fits as long as the newest one is being fed. It needs at least one frame, because it
        // reads the first sample.
        void analyze(const AudioPCMBuffer& buffer, std::int64_t position) override {
            std::unique_lock lock(owner_.mutex);
            owner_.analyzed.push_back({owner_.made, position, buffer.frameLength(), buffer.channelData(0)[0]});
            owner_.entered.notify_all();
            owner_.gate.wait(lock, [&] { return !owner_.holding; });
        }
        void completeAnalysis() override {}

    private:
        FakeAnalysis& owner_;
    };

    struct Analysed {
        int analyzer;  // which analyzer (1 = the first made)
        std::int64_t position;
        std::uint32_t frames;
        float first;
    };

    std::shared_ptr<ClassifySoundRequest> makeClassifySoundRequest(int version) override {
        if (failRequests) throw SoundAnalysisError("no classifier");
        return std::make_shared<ClassifySoundRequest>(version, known);
    }
    // A refused attempt uses up one failure and leaves made alone, so analyzers are numbered by
    // successful creation.
    std::unique_ptr<AudioStreamAnalyzer> makeStreamAnalyzer(const AnalysisFormat& format) override {
        std::lock_guard lock(mutex);
        if (failAnalyzers > 0) {
            --failAnalyzers;
            throw SoundAnalysisError("no analyzer");
        }
        ++made;
        rate = format.sampleRate();
        return std::make_unique<Analyzer>(*this);
    }

    // Delivers a result as the platform would (from another thread in real life).
    void produce(double speechConfidence) {
        ResultsObserver* o;
        std::shared_ptr<const ClassifySoundRequest> r;
        {
            std::lock_guard lock(mutex);
            o = observer;
            r = request;
        }
        ClassificationResult result;
        result.classifications = {{"music", 0.9}, {"speech", speechConfidence}};
        if (o) o->requestDidProduceResult(*r, result);
    }
    void hold() {
        std::lock_guard lock(mutex);
        holding = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            holding = false;
        }
        gate.notify_all();
    }
    // The count is a total over the life of the fake, not the number of new blocks.
    void waitForAnalyzed(std::size_t count) {
        std::unique_lock lock(mutex);
        entered.wait(lock, [&] { return analyzed.size() >= count; });
    }

    // Copied into a request when it is made, so a test must set it before constructing the
    // detector.
    std::vector<std::string> known{"speech", "music"};
    bool failRequests = false;
    int failAnalyzers = 0;

    std::mutex mutex;
    std::condition_variable entered, gate;
    bool holding = false;
    int made = 0, removals = 0;
    double rate = 0;
    std::shared_ptr<const ClassifySoundRequest> request;
    ResultsObserver* observer = nullptr;
    std::vector<Analysed> analyzed;
};

// The first sample marks the block so that a test can tell which one was analysed. n must be at
// least 1.
std::vector<float> block(std::size_t n, float first = 0.25f) {
    std::vector<float> v(n, 0.1f);
    v[0] = first;
    return v;
}

class SpeechDetectorTest : public ::testing::Test {
protected:
    FakeAnalysis analysis;
    ManualClock clock;
};

TEST_F(SpeechDetectorTest, NeedsAUsableRateAndASpeechClass) {
    // The two numbers lie just outside the accepted range. NaN needs its own case because it
    // compares false with both limits, so a plain "too low or too high" test would let it through.
    for (double rate : {7'999.0, 192'001.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(SpeechDetector(rate, analysis, clock), SpeechDetector::DetectorError) << rate;
    }
    analysis.known = {"music"};
    EXPECT_THROW(SpeechDetector(48'000, analysis, clock), SpeechDetector::DetectorError);
    analysis.known = {"speech"};
    analysis.failRequests = true;
    // The service's own error reaches the caller as it is, unlike the DetectorError for a missing
    // speech class.
    EXPECT_THROW(SpeechDetector(48'000, analysis, clock), SoundAnalysisError);
    analysis.failRequests = false;
    SpeechDetector detector(48'000, analysis, clock);
    EXPECT_EQ(analysis.rate, 48'000);
    // One-second windows that overlap by half start every 0.5 seconds.
    EXPECT_DOUBLE_EQ(analysis.request->windowDuration.seconds(), 1.0);
    EXPECT_EQ(analysis.request->windowDuration.timescale, 16'000);
    EXPECT_EQ(analysis.request->overlapFactor, 0.5);
}

TEST_F(SpeechDetectorTest, FeedsBlocksInOrderAtAdvancingPositionsAndIgnoresEmptyOnes) {
    SpeechDetector detector(48'000, analysis, clock);
    detector.enqueue({}, true);
    EXPECT_EQ(detector.pending(), 0);
    detector.enqueue(block(100), false);
    detector.enqueue(block(200), false);
    detector.enqueue(block(50), false);
    detector.drain();
    // Read without the mutex, which relies on drain having returned after the last block was
    // processed.
    ASSERT_EQ(analysis.analyzed.size(), 3u);
    // A position is the sum of the frames before it: 0, then 100, then 100 + 200 = 300.
    EXPECT_EQ(analysis.analyzed[1].position, 100);
    EXPECT_EQ(analysis.analyzed[2].position, 300);
    EXPECT_EQ(analysis.analyzed[2].frames, 50u);
    EXPECT_EQ(analysis.made, 1);  // the empty block's reset did nothing
    EXPECT_EQ(detector.pending(), 0);
}

TEST_F(SpeechDetectorTest, ABacklogOfFiveDropsTheSixthAndTheNextBlockStartsAFreshAnalyzer) {
    SpeechDetector detector(48'000, analysis, clock);
    clock.setUptime(50);
    analysis.produce(0.9);
    ASSERT_TRUE(detector.verdict().lastResult);

    analysis.hold();
    detector.enqueue(block(10, 1), false);
    analysis.waitForAnalyzed(1);  // the first block is being classified, and held there
    for (int i = 2; i <= 5; ++i) detector.enqueue(block(10, float(i)), false);
    // The block held in the analyzer still counts as pending: one held plus four queued makes
    // five.
    EXPECT_EQ(detector.pending(), 5);
    EXPECT_TRUE(detector.verdict().lastResult);
    detector.enqueue(block(10, 6), false);  // dropped
    EXPECT_EQ(detector.pending(), 5);
    EXPECT_FALSE(detector.verdict().lastResult);  // no stale verdict while behind
    analysis.release();
    detector.drain();
    ASSERT_EQ(analysis.analyzed.size(), 5u);
    EXPECT_EQ(analysis.analyzed.back().first, 5.0f);

    detector.enqueue(block(10, 7), false);  // carries the reset
    detector.drain();
    ASSERT_EQ(analysis.analyzed.size(), 6u);
    // The dropped block left a gap in the audio, so block 7 goes to a second analyzer whose
    // positions restart at 0.
    EXPECT_EQ(analysis.analyzed.back().analyzer, 2);
    EXPECT_EQ(analysis.analyzed.back().position, 0);
    EXPECT_EQ(analysis.removals, 1);
}

TEST_F(SpeechDetectorTest, VerdictsAreStampedAndHalfConfidenceIsSpeech) {
    SpeechDetector detector(48'000, analysis, clock);
    struct Case {
        double confidence;
        bool speech;
    } cases[] = {{0.5, true}, {0.4999, false}, {1.0, true}, {0.0, false}};
    for (const auto& c : cases) {
        // The clock moves before each result, so a time left over from the previous case would not
        // match.
        clock.advance(0.5);
        analysis.produce(c.confidence);
        const auto verdict = detector.verdict();
        ASSERT_TRUE(verdict.lastResult);
        EXPECT_EQ(verdict.lastResult->speech, c.speech) << c.confidence;
        EXPECT_EQ(verdict.lastResult->time, clock.uptime());
    }
    // A failure sets the problem and also withdraws the last result, so an old verdict is not
    // shown beside it.
    detector.requestDidFail(*analysis.request, "broken");
    EXPECT_EQ(detector.verdict().problem, std::string("Speech detection unavailable"));
    EXPECT_FALSE(detector.verdict().lastResult);
    analysis.produce(0.7);  // a later result clears the problem
    EXPECT_FALSE(detector.verdict().problem);
    EXPECT_TRUE(detector.verdict().lastResult->speech);
}

TEST_F(SpeechDetectorTest, AfterStopNothingIsReportedOrProcessedButFailuresStillShow) {
    SpeechDetector detector(48'000, analysis, clock);
    analysis.produce(0.9);
    // Taken before stop, because stop removes the requests and clears the fake's observer; produce
    // would then deliver nothing.
    auto* observer = analysis.observer;
    auto request = analysis.request;
    detector.stop();
    detector.stop();
    EXPECT_FALSE(detector.verdict().lastResult);
    detector.enqueue(block(10), false);
    detector.drain();
    EXPECT_TRUE(analysis.analyzed.empty());
    // Two stops remove the requests once, so the second has no further effect.
    EXPECT_EQ(analysis.removals, 1);
    EXPECT_EQ(analysis.observer, nullptr);
    // A result or failure the platform was already delivering when it was stopped.
    ClassificationResult result;
    result.classifications = {{"speech", 1.0}};
    observer->requestDidProduceResult(*request, result);
    EXPECT_FALSE(detector.verdict().lastResult);
    observer->requestDidFail(*request, "late");
    EXPECT_TRUE(detector.verdict().problem);
}

TEST_F(SpeechDetectorTest, AFailedRebuildKeepsAskingForAnotherUntilOneSucceeds) {
    SpeechDetector detector(48'000, analysis, clock);
    // Set after construction, which already made analyzer 1. Blocks 1 and 2 each use up one
    // failure and are not analysed; block 3 gets the next analyzer.
    analysis.failAnalyzers = 2;
    detector.enqueue(block(10, 1), true);  // the rebuild fails
    detector.drain();
    EXPECT_EQ(detector.verdict().problem, std::string("Speech detection unavailable"));
    detector.enqueue(block(10, 2), false);  // asks again, fails again
    detector.drain();
    EXPECT_TRUE(analysis.analyzed.empty());
    detector.enqueue(block(10, 3), false);  // and again: this time it works
    detector.drain();
    ASSERT_EQ(analysis.analyzed.size(), 1u);
    EXPECT_EQ(analysis.analyzed[0].first, 3.0f);
    EXPECT_EQ(analysis.analyzed[0].analyzer, 2);
    // The two lost blocks did not advance the position.
    EXPECT_EQ(analysis.analyzed[0].position, 0);
    analysis.produce(0.8);
    EXPECT_FALSE(detector.verdict().problem);
    EXPECT_TRUE(detector.verdict().lastResult->speech);
}

// With the built-in classifier on its own thread: synthesised speech is heard, music is not.
TEST(SpeechDetectorWithClassifier, HearsSpeechAndNotMusic) {
    ManualClock clock;
    // Feeds the samples in tenths of a second and returns the ticks judged as speech and the ticks
    // with a fresh verdict. A remainder shorter than one tick is left out.
    auto run = [&](const std::vector<float>& samples, double rate) {
        SpeechDetector detector(rate, BuiltInSoundAnalysis::shared(), clock);
        int speech = 0, verdicts = 0;
        const auto tick = static_cast<std::size_t>(rate / 10);  // one monitoring tick of samples
        for (std::size_t at = 0; at + tick <= samples.size(); at += tick) {
            detector.enqueue(std::vector<float>(samples.begin() + at, samples.begin() + at + tick), false);
            // Draining on each tick keeps the classifier in step with the manual clock and the
            // backlog below the limit at which blocks are dropped.
            detector.drain();
            clock.advance(0.1);
            const auto verdict = detector.verdict();
            EXPECT_FALSE(verdict.problem);
            // Results arrive about every half second, so one verdict serves several ticks; one
            // older than 1.2 seconds is not counted.
            if (verdict.lastResult && clock.uptime() - verdict.lastResult->time <= 1.2) {
                ++verdicts;
                speech += verdict.lastResult->speech;
            }
        }
        return std::pair{speech, verdicts};
    };
    const auto voice = test::readWav(std::string(TONLARK_BINARY_DIR) +
                                     "/tests/platform/speech/fixtures/speech-us-fast-230.wav");
    ASSERT_FALSE(voice.samples.empty());
    const std::vector<float> excerpt(voice.samples.begin(), voice.samples.begin() + static_cast<long>(voice.rate * 8));
    const auto [speechTicks, speechVerdicts] = run(excerpt, voice.rate);
    // Eight seconds give about 80 ticks. The first ones have no verdict, because a window needs a
    // full second of audio.
    EXPECT_GT(speechVerdicts, 60);
    // Integer arithmetic: with 70 verdicts, at least 70 * 9 / 10 = 63 must be speech.
    EXPECT_GE(speechTicks, speechVerdicts * 9 / 10);
    const auto [musicTicks, musicVerdicts] = run(test::mix(test::chords(48'000, 8), test::drums(48'000, 8)), 48'000);
    EXPECT_GT(musicVerdicts, 60);
    EXPECT_EQ(musicTicks, 0);
}

}  // namespace
}  // namespace tonlark
