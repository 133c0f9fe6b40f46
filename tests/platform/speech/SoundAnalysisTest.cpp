/*
 * Drives the sound analysis API as a client would: it checks which requests and formats are
 * refused, then streams tones and silence and counts what comes back. Blocks go in through feed,
 * and results reach a Recorder on a different thread, so the test calls completeAnalysis and then
 * takes the recorder's mutex before it reads anything. Counts add up across the stages of the
 * second test, so each stage depends on those before it.
 */
#include "platform/speech/SoundAnalysis.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/speech/Signals.h"

namespace tonlark {
namespace {

// Callbacks and assertions run on different threads, so each callback locks the mutex before
// touching the vectors or the counter. threads[i] is the thread that delivered results[i], because
// both are pushed under one lock.
struct Recorder final : ResultsObserver {
    void requestDidProduceResult(const ClassifySoundRequest&, const ClassificationResult& r) override {
        std::lock_guard lock(mutex);
        results.push_back(r);
        threads.push_back(std::this_thread::get_id());
    }
    void requestDidFail(const ClassifySoundRequest&, const std::string& e) override {
        std::lock_guard lock(mutex);
        failures.push_back(e);
    }
    void requestDidComplete(const ClassifySoundRequest&) override {
        std::lock_guard lock(mutex);
        ++completions;
    }
    std::mutex mutex;
    std::vector<ClassificationResult> results;
    std::vector<std::thread::id> threads;
    std::vector<std::string> failures;
    int completions = 0;
};

// Cuts the samples into blocks of at most `block` frames and stamps each with its absolute frame
// position, so consecutive blocks join without a gap. Only channel 0 is filled, so the format
// should be mono. 10,000 samples at position 0 go in as 4,800, 4,800 and 400 frames at 0, 4,800
// and 9,600.
void feed(AudioStreamAnalyzer& analyzer, const AnalysisFormat& format, const std::vector<float>& samples,
          std::int64_t position, std::uint32_t block = 4'800) {
    for (std::size_t at = 0; at < samples.size(); at += block) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, samples.size() - at));
        auto buffer = AudioPCMBuffer::make(format, n);
        std::copy(samples.begin() + static_cast<long>(at), samples.begin() + static_cast<long>(at + n),
                  buffer->channelData(0));
        buffer->setFrameLength(n);
        analyzer.analyze(*buffer, position + static_cast<std::int64_t>(at));
    }
}

TEST(BuiltInSoundAnalysis, OffersVersion1WithSpeechAndRefusesOthers) {
    auto& analysis = BuiltInSoundAnalysis::shared();
    auto request = analysis.makeClassifySoundRequest(1);
    const auto& known = request->knownClassifications();
    EXPECT_NE(std::find(known.begin(), known.end(), "speech"), known.end());
    EXPECT_THROW(analysis.makeClassifySoundRequest(2), SoundAnalysisError);
    EXPECT_FALSE(AnalysisFormat::standard(0, 1));
    EXPECT_FALSE(AnalysisFormat::standard(48'000, 0));
    EXPECT_FALSE(AudioPCMBuffer::make(*AnalysisFormat::standard(48'000, 1), 0));
    // A stereo analyzer can be made; the refusal is expected only when the request is added to it.
    auto stereo = analysis.makeStreamAnalyzer(*AnalysisFormat::standard(48'000, 2));
    Recorder recorder;
    EXPECT_THROW(stereo->addRequest(request, &recorder), SoundAnalysisError);
}

TEST(BuiltInSoundAnalysis, ReportsWindowsOnItsOwnThreadAndStopsAfterRemoval) {
    auto& analysis = BuiltInSoundAnalysis::shared();
    const auto format = *AnalysisFormat::standard(48'000, 1);
    auto analyzer = analysis.makeStreamAnalyzer(format);
    auto request = analysis.makeClassifySoundRequest(1);
    // One second, given in a timescale other than the stream's. Results are expected in stream
    // frames, so the duration comes back as 48,000, and the half overlap starts a window every
    // 24,000 frames.
    request->windowDuration = {16'000, 16'000};
    request->overlapFactor = 0.5;
    Recorder recorder;
    analyzer->addRequest(request, &recorder);

    feed(*analyzer, format, test::tone(48'000, 2.0, 300), 0);
    analyzer->completeAnalysis();
    {
        std::lock_guard lock(recorder.mutex);
        ASSERT_EQ(recorder.results.size(), 3u);  // windows ending at 1.0, 1.5 and 2.0 s
        EXPECT_EQ(recorder.results[1].start.value, 24'000);
        EXPECT_EQ(recorder.results[1].start.timescale, 48'000);
        EXPECT_EQ(recorder.results[1].duration.value, 48'000);
        ASSERT_NE(recorder.results[0].classification("speech"), nullptr);
        EXPECT_LT(recorder.results[0].classification("speech")->confidence, 0.5);
        EXPECT_NE(recorder.threads[0], std::this_thread::get_id());
        EXPECT_EQ(recorder.completions, 1);
    }
    // A wrong format fails the request; a jump in position starts the windows afresh there.
    auto stereoBuffer = AudioPCMBuffer::make(*AnalysisFormat::standard(48'000, 2), 10);
    stereoBuffer->setFrameLength(10);
    analyzer->analyze(*stereoBuffer, 96'000);
    // One second of zeros holds exactly one window, which brings the total from three to four.
    feed(*analyzer, format, std::vector<float>(48'000), 500'000);
    analyzer->completeAnalysis();
    {
        std::lock_guard lock(recorder.mutex);
        EXPECT_EQ(recorder.failures.size(), 1u);
        ASSERT_EQ(recorder.results.size(), 4u);
        EXPECT_EQ(recorder.results[3].start.value, 500'000);
        EXPECT_EQ(recorder.results[3].classification("silence")->confidence, 1.0);
    }
    analyzer->removeAllRequests();
    // 548,000 is 500,000 plus the 48,000 frames just fed, so the position does not jump and the
    // missing results can only come from the removal.
    feed(*analyzer, format, test::tone(48'000, 2.0, 300), 548'000);
    analyzer->completeAnalysis();
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.results.size(), 4u);
    EXPECT_EQ(recorder.completions, 2);
}

}  // namespace
}  // namespace tonlark
