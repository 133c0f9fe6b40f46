/*
 * Produces interleaved stereo blocks of a tone, noise, a WAV file or silence from one SoundSpec.
 * The constructor works out gains, rotation factors, the noise offset and the file step once, so
 * that render does only cheap arithmetic per frame. render carries the tone's phase, the noise
 * offset or the file position from one call to the next, so blocks must be rendered in order. isOn
 * keeps no such state: it answers from the frame number it is given, and render does not consult
 * it.
 */
#include "platform/audio/SoundGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tonlark {

namespace {

// One shared stretch of white noise that every noise generator reads from its own offset.
constexpr std::size_t kNoiseLength = 1 << 17;
// Built on first use and constant afterwards, so all generators read the same table without
// copying it. The fixed start value makes the noise repeat exactly from run to run.
const std::vector<float>& noiseTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(kNoiseLength);
        std::uint32_t x = 0x9E3779B9u;
        for (float& v : t) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // Reading the 32 bits as signed and dividing by 2^31 gives values from -1 to 1.
            v = static_cast<float>(static_cast<std::int32_t>(x)) * (1.0f / 2147483648.0f);
        }
        return t;
    }();
    return table;
}

}  // namespace

SoundGenerator::SoundGenerator(const SoundSpec& described, double sampleRate, std::uint32_t blockFrames)
    : spec_(described), rate_(sampleRate > 0 ? sampleRate : 48000) {
    // A level that is not finite, such as minus infinity, becomes gain 0; -20 dB becomes 0.1.
    const double amplitude = std::isfinite(described.levelDB) ? std::pow(10.0, described.levelDB / 20.0) : 0.0;
    const double pan = std::isfinite(described.pan) ? std::clamp(described.pan, -1.0, 1.0) : 0.0;
    // Pan only lowers the opposite side: 0.5 gives left half the amplitude and right all of it,
    // and 0 leaves both at full.
    gainLeft_ = static_cast<float>(amplitude * (1.0 - std::max(pan, 0.0)));
    gainRight_ = static_cast<float>(amplitude * (1.0 + std::min(pan, 0.0)));
    const double frequency = std::isfinite(described.frequency) ? described.frequency : 0.0;
    const double omega = 2.0 * std::numbers::pi * frequency / rate_;
    stepRe_ = std::cos(omega);
    stepIm_ = std::sin(omega);
    if (described.kind == SoundSpec::Kind::tone) {
        rotationCos_.resize(blockFrames);
        rotationSin_.resize(blockFrames);
        for (std::uint32_t k = 0; k < blockFrames; ++k) {
            rotationCos_[k] = static_cast<float>(std::cos(omega * k));
            rotationSin_[k] = static_cast<float>(std::sin(omega * k));
        }
        // Turns the phase by a whole block at once; valid only for exactly blockFrames frames, as
        // are the two tables.
        blockRe_ = std::cos(omega * blockFrames);
        blockIm_ = std::sin(omega * blockFrames);
    }
    // The odd multiplier spreads neighbouring seeds over the table: seed 1 starts at 40503, seed 4
    // at 162012 - 131072 = 30940.
    noiseAt_ = (std::size_t(described.seed) * 40503u) % kNoiseLength;
    if (described.kind == SoundSpec::Kind::file) {
        if (auto sound = readWavFile(described.file, error_)) {
            // File frames per output frame: a 44100 Hz file played at 48000 Hz advances by
            // 0.91875.
            step_ = sound->sampleRate / rate_;
            file_ = std::make_shared<const WavSound>(std::move(*sound));
            if (file_->frames() == 0) error_ = described.file + " has no sound data";
        }
    }
}

bool SoundGenerator::isOn(std::uint64_t frame) const {
    if (!spec_.pattern) return true;
    const auto& p = *spec_.pattern;
    // Written as a negated comparison so that NaN also counts as no on-time.
    if (!(p.on > 0)) return false;
    if (!(p.off > 0)) return true;
    const double period = p.on + p.off;
    const double offset = std::isfinite(p.offset) ? p.offset : 0.0;
    double t = std::fmod(static_cast<double>(frame) / rate_ + offset, period);
    // fmod keeps the sign of a negative offset. With on 1, off 2 and offset -0.5, frame 0 gives
    // -0.5, which becomes 2.5 and is off.
    if (t < 0) t += period;
    return t < p.on;
}

// Writes 2 * frames floats to out, which must have room for them.
void SoundGenerator::render(float* out, std::uint32_t frames) {
    switch (spec_.kind) {
        case SoundSpec::Kind::silence:
            std::memset(out, 0, sizeof(float) * 2 * frames);
            return;
        case SoundSpec::Kind::tone: {
            double re = phaseRe_, im = phaseIm_;
            if (frames == rotationCos_.size()) {
                // sample k = Im(phase * e^(i k omega)), every frame independent of the others
                const float pr = static_cast<float>(re), pi = static_cast<float>(im);
                const float gl = gainLeft_, gr = gainRight_;
                const float* c = rotationCos_.data();
                const float* sn = rotationSin_.data();
                for (std::uint32_t k = 0; k < frames; ++k) {
                    const float v = pr * sn[k] + pi * c[k];
                    out[2 * k] = v * gl;
                    out[2 * k + 1] = v * gr;
                }
                const double nextRe = re * blockRe_ - im * blockIm_;
                im = re * blockIm_ + im * blockRe_;
                re = nextRe;
            } else {
                // Any other block length steps the phase frame by frame, since the tables do not
                // fit it.
                for (std::uint32_t i = 0; i < frames; ++i) {
                    const float v = static_cast<float>(im);
                    out[2 * i] = v * gainLeft_;
                    out[2 * i + 1] = v * gainRight_;
                    const double nextRe = re * stepRe_ - im * stepIm_;
                    im = re * stepIm_ + im * stepRe_;
                    re = nextRe;
                }
            }
            // Rounding slowly changes the phase's length, and with it the loudness, so each call
            // scales it back to 1.
            const double norm = 1.0 / std::sqrt(re * re + im * im);
            phaseRe_ = re * norm;
            phaseIm_ = im * norm;
            return;
        }
        case SoundSpec::Kind::noise: {
            const float* table = noiseTable().data();
            std::uint32_t i = 0;
            while (i < frames) {
                // Stops at the table's end: from offset 131000, 512 frames are read as 72 and then
                // 440 from the start.
                const std::uint32_t run =
                    static_cast<std::uint32_t>(std::min<std::size_t>(frames - i, kNoiseLength - noiseAt_));
                for (std::uint32_t k = 0; k < run; ++k) {
                    const float v = table[noiseAt_ + k];
                    out[2 * (i + k)] = v * gainLeft_;
                    out[2 * (i + k) + 1] = v * gainRight_;
                }
                i += run;
                noiseAt_ = (noiseAt_ + run) % kNoiseLength;
            }
            return;
        }
        case SoundSpec::Kind::file: {
            const std::size_t length = file_ ? file_->frames() : 0;
            for (std::uint32_t i = 0; i < frames; ++i) {
                // An unread or empty file, or one played to its end without looping, gives silence
                // and leaves the position alone.
                if (length == 0 || (!spec_.loop && position_ >= static_cast<double>(length))) {
                    out[2 * i] = out[2 * i + 1] = 0;
                    continue;
                }
                if (position_ >= static_cast<double>(length))
                    position_ = std::fmod(position_, static_cast<double>(length));
                const std::size_t at = static_cast<std::size_t>(position_);
                // The last frame blends into the first when looping, else into itself, so nothing
                // past the end is read.
                const std::size_t next = at + 1 < length ? at + 1 : (spec_.loop ? 0 : at);
                const float frac = static_cast<float>(position_ - static_cast<double>(at));
                const float* s = file_->stereo.data();
                const float left = s[2 * at] + (s[2 * next] - s[2 * at]) * frac;
                const float right = s[2 * at + 1] + (s[2 * next + 1] - s[2 * at + 1]) * frac;
                out[2 * i] = left * gainLeft_;
                out[2 * i + 1] = right * gainRight_;
                position_ += step_;
            }
            return;
        }
    }
}

}  // namespace tonlark
