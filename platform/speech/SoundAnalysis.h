#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tonlark {

// The sound-analysis service of the platform: requests that classify sound with a built-in
// classifier, and stream analyzers that run them over audio buffers and report results to an
// observer on the analyzer's own thread. `BuiltInSoundAnalysis` is the implementation; tests
// install their own.

// A failure of the sound-analysis service.
class SoundAnalysisError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A time as a count of ticks at `timescale` ticks per second.
struct MediaTime {
    std::int64_t value = 0;
    std::int32_t timescale = 1;
    double seconds() const { return timescale > 0 ? double(value) / timescale : 0.0; }
};

// The format of the buffers an analyzer takes: 32-bit float samples, one buffer per channel.
class AnalysisFormat final {
public:
    // The standard format, or nothing when the rate is not positive and finite or there is no channel.
    static std::optional<AnalysisFormat> standard(double sampleRate, std::uint32_t channels);
    double sampleRate() const { return sampleRate_; }
    std::uint32_t channelCount() const { return channels_; }
    bool operator==(const AnalysisFormat&) const = default;

private:
    AnalysisFormat(double rate, std::uint32_t channels) : sampleRate_(rate), channels_(channels) {}
    double sampleRate_;
    std::uint32_t channels_;
};

// Samples in a format: `frameCapacity` frames of storage per channel, the first `frameLength` in use.
class AudioPCMBuffer final {
public:
    // Nothing for a capacity of 0.
    static std::unique_ptr<AudioPCMBuffer> make(const AnalysisFormat& format, std::uint32_t frameCapacity);
    const AnalysisFormat& format() const { return format_; }
    std::uint32_t frameCapacity() const { return capacity_; }
    std::uint32_t frameLength() const { return length_; }
    void setFrameLength(std::uint32_t frames) { length_ = std::min(frames, capacity_); }
    float* channelData(std::uint32_t channel) { return samples_.data() + std::size_t{channel} * capacity_; }
    const float* channelData(std::uint32_t channel) const { return samples_.data() + std::size_t{channel} * capacity_; }

private:
    AudioPCMBuffer(const AnalysisFormat& format, std::uint32_t capacity);
    AnalysisFormat format_;
    std::uint32_t capacity_;
    std::uint32_t length_ = 0;
    std::vector<float> samples_;
};

struct Classification {
    std::string identifier;
    double confidence = 0;  // 0 ... 1
};

// What a classification request found in one window of the stream.
struct ClassificationResult {
    MediaTime start;     // in frames of the stream: timescale = its sample rate
    MediaTime duration;
    std::vector<Classification> classifications;
    const Classification* classification(std::string_view identifier) const {
        for (const auto& c : classifications) {
            if (c.identifier == identifier) return &c;
        }
        return nullptr;
    }
};

// A request to classify sound with a built-in classifier: windows of `windowDuration`, each
// overlapping the previous one by `overlapFactor` (0 ... <1).
class ClassifySoundRequest final {
public:
    ClassifySoundRequest(int classifierVersion, std::vector<std::string> knownClassifications)
        : version_(classifierVersion), known_(std::move(knownClassifications)) {}
    int classifierVersion() const { return version_; }
    const std::vector<std::string>& knownClassifications() const { return known_; }
    MediaTime windowDuration{1, 1};
    double overlapFactor = 0.5;

private:
    int version_;
    std::vector<std::string> known_;
};

// Told about a request's results, on the analyzer's own thread.
class ResultsObserver {
public:
    virtual ~ResultsObserver() = default;
    virtual void requestDidProduceResult(const ClassifySoundRequest& request, const ClassificationResult& result) = 0;
    virtual void requestDidFail(const ClassifySoundRequest& request, const std::string& error) = 0;
    virtual void requestDidComplete(const ClassifySoundRequest& request) = 0;
};

// Runs requests over a stream of buffers in one format.
class AudioStreamAnalyzer {
public:
    virtual ~AudioStreamAnalyzer() = default;
    // Throws SoundAnalysisError when the request cannot run on this stream. The observer must stay
    // alive until `removeAllRequests` has returned or the analyzer is gone.
    virtual void addRequest(std::shared_ptr<const ClassifySoundRequest> request, ResultsObserver* observer) = 0;
    // After it returns, no observer of a removed request is called again.
    virtual void removeAllRequests() = 0;
    // Analyses `frameLength` frames of `buffer` at `framePosition` in the stream; returns at once.
    virtual void analyze(const AudioPCMBuffer& buffer, std::int64_t framePosition) = 0;
    // Waits until every buffer given so far is analysed, then tells every observer the request
    // completed. Not from an observer callback.
    virtual void completeAnalysis() = 0;
};

class SoundAnalysis {
public:
    virtual ~SoundAnalysis() = default;
    // A request for the built-in classifier of that version; throws SoundAnalysisError for a version it lacks.
    virtual std::shared_ptr<ClassifySoundRequest> makeClassifySoundRequest(int classifierVersion) = 0;
    // Throws SoundAnalysisError when the format cannot be analysed.
    virtual std::unique_ptr<AudioStreamAnalyzer> makeStreamAnalyzer(const AnalysisFormat& format) = 0;
};

// The built-in classifier: version 1 knows "speech" and "silence" (see SpeechClassifier).
// Its analyzers classify mono streams on a thread of their own.
class BuiltInSoundAnalysis final : public SoundAnalysis {
public:
    std::shared_ptr<ClassifySoundRequest> makeClassifySoundRequest(int classifierVersion) override;
    std::unique_ptr<AudioStreamAnalyzer> makeStreamAnalyzer(const AnalysisFormat& format) override;

    static BuiltInSoundAnalysis& shared();
};

}  // namespace tonlark
