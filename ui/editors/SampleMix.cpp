/*
 * Decodes a WAVE voice, synthesises a melody at a given rate and mixes both into one mono stream.
 * The tracks are built whole beforehand, so render() only reads them, at positions and current
 * gains that belong to the output's thread. The two target gains are the only values that other
 * threads change while it runs.
 */
#include "ui/editors/SampleMix.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace tonlark {
namespace {

std::uint32_t le32(const char* p) {
    // Unsigned bytes keep 0xAC from sign-extending, and byte-wise reads need no alignment: 44 AC
    // 00 00 gives 44100.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 | std::uint32_t(u[3]) << 24;
}
std::uint16_t le16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint16_t(u[0] | u[1] << 8);
}

}  // namespace

std::optional<SampleVoice> SampleVoice::decode(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") return std::nullopt;
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    bool haveFormat = false;
    std::string_view data;
    bool haveData = false;
    std::size_t at = 12;
    // The format and data chunks may come in either order; unknown ones are stepped over, and a
    // repeated one replaces the earlier.
    while (at + 8 <= bytes.size()) {
        const std::string_view id = bytes.substr(at, 4);
        const std::uint32_t size = le32(bytes.data() + at + 4);
        const std::size_t body = at + 8;
        // The loop condition keeps body within the file, so this subtraction cannot wrap, while
        // body + size could where size_t has 32 bits.
        if (size > bytes.size() - body) {
            // A data chunk cut short is read as far as it goes; any other is refused.
            if (id != "data") return std::nullopt;
            data = bytes.substr(body);
            haveData = true;
            break;
        }
        if (id == "fmt ") {
            if (size < 16) return std::nullopt;
            format = le16(bytes.data() + body);
            channels = le16(bytes.data() + body + 2);
            rate = le32(bytes.data() + body + 4);
            bits = le16(bytes.data() + body + 14);
            // The real format code opens the sub-format field at offset 24, and 26 bytes are
            // needed to read it.
            if (format == 0xFFFE && size >= 26) format = le16(bytes.data() + body + 24);  // extensible
            haveFormat = true;
        } else if (id == "data") {
            data = bytes.substr(body, size);
            haveData = true;
        }
        // Chunks are padded to even length: body 20 and size 5 lead to 26.
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData) return std::nullopt;
    const bool pcm16 = format == 1 && bits == 16;
    const bool float32 = format == 3 && bits == 32;
    if (!pcm16 && !float32) return std::nullopt;
    if (channels != 1) return std::nullopt;
    const double r = double(rate);
    if (!(r >= minimumRate && r <= maximumRate)) return std::nullopt;
    const std::size_t frames = data.size() / (bits / 8);
    if (frames < 1 || double(frames) / r > maximumSeconds) return std::nullopt;

    SampleVoice voice;
    voice.rate = r;
    voice.samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        if (pcm16) {
            voice.samples[i] = float(std::int16_t(le16(data.data() + 2 * i))) / 32768.0f;
        } else {
            std::uint32_t word = le32(data.data() + 4 * i);
            float v;
            std::memcpy(&v, &word, sizeof v);
            // One NaN or infinity would carry through into the mixed output.
            voice.samples[i] = std::isfinite(v) ? v : 0.0f;
        }
    }
    return voice;
}

// At 8,000 Hz, 16,000 samples become 92,000 with ducking (8,000 before, 68,000 after) and 36,000
// without.
std::vector<float> SampleMixSound::voiceTrack(const std::vector<float>& samples, double rate, bool ducking) {
    const auto lead = std::size_t(std::floor(rate * leadSeconds));
    const auto tail = std::size_t(std::floor((ducking ? duckingTailSeconds : plainTailSeconds) * rate));
    std::vector<float> track(lead + samples.size() + tail, 0.0f);
    std::copy(samples.begin(), samples.end(), track.begin() + std::ptrdiff_t(lead));
    return track;
}

std::vector<float> SampleMixSound::music(double rate) {
    const auto frames = std::size_t(std::floor(musicSeconds * rate));
    std::vector<float> out(frames);
    constexpr double pi = std::numbers::pi;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        // t = 1.3 gives note 2 at u = 0.3; the cap at 7 guards the index against rounding at the
        // end.
        const auto n = std::min<std::size_t>(std::size_t(2 * t), 7);
        const double u = t - 0.5 * double(n);
        const double f = notes[n];
        // Each fade lasts 1/70 s, about 14 ms, and the level is 0 at both ends of a note, so
        // neither the next note nor the loop's restart clicks.
        const double a = std::exp(-6 * u) * std::min(1.0, 70 * u) * std::min(1.0, 70 * (0.5 - u));
        out[i] = float(0.14 * a * (std::sin(2 * pi * f * u) + 0.25 * std::sin(4 * pi * f * u)));
    }
    return out;
}

SampleMixRender::SampleMixRender(std::vector<float> voice, std::vector<float> music, bool loopVoice, float voiceGain,
                                 float musicGain)
    : voice_(std::move(voice)), music_(std::move(music)), loopVoice_(loopVoice), voiceTarget_(voiceGain),
      musicTarget_(musicGain), voiceNow_(voiceGain), musicNow_(musicGain) {}

void SampleMixRender::render(float* out, std::size_t frames) {
    if (frames == 0) return;
    const float voiceTo = voiceTarget_.load(std::memory_order_relaxed);
    const float musicTo = musicTarget_.load(std::memory_order_relaxed);
    const float voiceStep = (voiceTo - voiceNow_) / float(frames);
    const float musicStep = (musicTo - musicNow_) / float(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // i + 1 makes the last frame land on the target: 0 to 1 over 4 frames gives 0.25, 0.5,
        // 0.75, 1.
        const float vg = voiceNow_ + voiceStep * float(i + 1);
        const float mg = musicNow_ + musicStep * float(i + 1);
        float v = 0;
        if (voiceAt_ < voice_.size()) {
            v = voice_[voiceAt_++];
            // A voice that does not loop stays at its end and adds silence.
            if (loopVoice_ && voiceAt_ == voice_.size()) voiceAt_ = 0;
        }
        float m = 0;
        if (!music_.empty()) {
            m = music_[musicAt_++];
            if (musicAt_ == music_.size()) musicAt_ = 0;
        }
        out[i] = SampleMixSound::mainVolume * (vg * v + mg * m);
    }
    // Taking the target itself keeps rounding in the ramp from building up.
    voiceNow_ = voiceTo;
    musicNow_ = musicTo;
}

}  // namespace tonlark
