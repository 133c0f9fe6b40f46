#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tonlark {

// The sound of the sample-mix preview: the packaged voice, the synthesised melody under it, and
// the mixing of the two on the output's thread.

// The packaged voice: mono samples at their rate.
struct SampleVoice final {
    std::vector<float> samples;
    double rate = 0;

    static constexpr double minimumRate = 8000, maximumRate = 192000, maximumSeconds = 30;

    // Reads a RIFF WAVE file (16-bit integer or 32-bit float PCM). Nothing for a file it cannot
    // read and for a sample it refuses: more than one channel, a rate outside 8,000 ... 192,000 Hz,
    // no frames, or more than 30 s.
    static std::optional<SampleVoice> decode(std::string_view wavBytes);
};

struct SampleMixSound final {
    static constexpr double leadSeconds = 1.0;        // silence before the voice
    static constexpr double duckingTailSeconds = 8.5;  // silence after it while ducking
    static constexpr double plainTailSeconds = 1.5;    // silence after it in the plain mix
    static constexpr double musicSeconds = 4.0;        // the melody's loop
    static constexpr std::array<double, 8> notes{261.63, 329.63, 392, 523.25, 220, 329.63, 392, 440};
    static constexpr float mainVolume = 0.45f;         // of the whole mix

    // ⌊rate⌋ zeros, the samples, then ⌊tail × rate⌋ zeros.
    static std::vector<float> voiceTrack(const std::vector<float>& samples, double rate, bool ducking);
    // ⌊4 × rate⌋ frames of the melody: eight notes of 0.5 s, each from phase 0 with a short fade
    // in and out and an exponential decay, a fundamental and a quarter-level octave.
    static std::vector<float> music(double rate);
};

// Mixes the voice track and the looping melody at two gains into the output. The tracks are made
// before the output starts and never change; the gains are set from the main thread and reach the
// output's thread as atomic words, each change ramped over the next block so it does not click.
// `render` takes no lock and allocates nothing.
class SampleMixRender final {
public:
    SampleMixRender(std::vector<float> voice, std::vector<float> music, bool loopVoice, float voiceGain,
                    float musicGain);

    void setVoiceGain(float gain) { voiceTarget_.store(gain, std::memory_order_relaxed); }
    void setMusicGain(float gain) { musicTarget_.store(gain, std::memory_order_relaxed); }
    float voiceGain() const { return voiceTarget_.load(std::memory_order_relaxed); }
    float musicGain() const { return musicTarget_.load(std::memory_order_relaxed); }

    // The output's thread.
    void render(float* out, std::size_t frames);

    const std::vector<float>& voice() const { return voice_; }
    const std::vector<float>& music() const { return music_; }

private:
    const std::vector<float> voice_, music_;
    const bool loopVoice_;
    std::size_t voiceAt_ = 0, musicAt_ = 0;
    std::atomic<float> voiceTarget_, musicTarget_;
    float voiceNow_, musicNow_;
};

}  // namespace tonlark
