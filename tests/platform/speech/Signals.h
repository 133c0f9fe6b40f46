/*
 * Supplies mono float signals for tests, read from WAV files or synthesised. The generators of
 * whole signals take a sample rate and a length in seconds and return their product in samples,
 * rounded down. Chords and melodies start from a silent buffer into which addNote sums overlapping
 * notes, and mix adds two finished signals. Noise comes from seeded engines, so equal arguments
 * repeat the same signal on the same standard library. Sums are neither clipped nor normalised.
 */
#pragma once

// Test signals for the speech classifier: WAV fixtures and synthesised music, tones and noise.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace tonlark::test {

// Mono samples of a 16-bit PCM WAV file (the first channel), with its rate; empty when unreadable.
struct Sound {
    std::vector<float> samples;
    // In hertz. It stays 0 without a format chunk, and can be set although samples is empty, as
    // for a file that is not 16-bit.
    double rate = 0;
};

// Walks the chunks in file order, so the format chunk must precede the data for its channel count
// and sample width to apply. Chunks of other kinds, and data of another width, are skipped.
inline Sound readWav(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Sound sound;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return sound;
    }
    // The copy avoids an unaligned read and keeps the machine's byte order, which matches WAV's on
    // little-endian machines.
    auto u32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto u16 = [&](std::size_t at) {
        std::uint16_t v;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    std::size_t at = 12;
    unsigned channels = 1, bits = 16;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = u32(at + 4);
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            channels = u16(at + 10);
            sound.rate = u32(at + 12);
            bits = u16(at + 22);
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && bits == 16) {
            // A declared size that reaches beyond the file is cut to the bytes present.
            const std::size_t end = std::min<std::size_t>(bytes.size(), at + 8 + size);
            // Moves by whole frames and reads the first sample of each: with two channels p
            // advances by 4 bytes, and an incomplete last frame is left out.
            for (std::size_t p = at + 8; p + 2 * channels <= end; p += 2 * channels) {
                sound.samples.push_back(static_cast<std::int16_t>(u16(p)) / 32768.0f);
            }
        }
        // Chunk bodies are padded to an even length, so one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return sound;
}

constexpr double kTau = 2 * std::numbers::pi;

// Equal temperament: 12 gives 880 Hz, and -9 gives about 261.6 Hz.
inline double noteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// A harmonic instrument tone with an attack and decay envelope (and optional vibrato).
inline void addNote(std::vector<float>& out, double rate, double start, double length, double hz, double amplitude,
                    int harmonics = 8, double vibratoSemitones = 0) {
    const auto first = static_cast<std::size_t>(start * rate);
    const auto count = static_cast<std::size_t>(length * rate);
    double phase = 0;
    // Samples beyond the buffer are dropped, so a note near the end is cut off and the buffer
    // never grows.
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = i / rate;
        // Rises over 10 ms and falls to zero over the last 20 ms, so that neither end of the note
        // clicks.
        const double envelope = std::min(1.0, t / 0.01) * std::exp(-2.0 * t) * std::min(1.0, (length - t) / 0.02);
        const double f = hz * std::pow(2.0, vibratoSemitones * std::sin(kTau * 5.5 * t) / 12.0);
        // Summing the phase step by step keeps the wave continuous while vibrato changes the
        // frequency.
        phase += kTau * f / rate;
        double v = 0;
        for (int h = 1; h <= harmonics; ++h) v += std::sin(h * phase) / h;
        out[first + i] += static_cast<float>(amplitude * envelope * v * 0.5);
    }
}

inline std::vector<float> chords(double rate, double seconds) {
    std::vector<float> out(static_cast<std::size_t>(rate * seconds));
    const int progression[][3] = {{-9, -5, -2}, {-4, 0, 3}, {-7, -3, 0}, {-2, 2, 5}};  // C, F, A minor, G
    for (int bar = 0; bar * 2.0 < seconds; ++bar) {
        // A bar lasts two seconds; its three notes sound together, an octave below the table's
        // offsets.
        for (int note : progression[bar % 4]) addNote(out, rate, bar * 2.0, 2.0, noteHz(note - 12), 0.3);
    }
    return out;
}

// A melody of eighth notes at 120 beats per minute (four notes a second) over a bass line.
inline std::vector<float> melody(double rate, double seconds, double vibrato = 0, int harmonics = 6) {
    std::vector<float> out(static_cast<std::size_t>(rate * seconds));
    const int tune[] = {0, 2, 4, 5, 7, 5, 4, 2, 0, 4, 7, 12, 7, 4, 2, -1};
    for (int n = 0; n * 0.25 < seconds; ++n) {
        addNote(out, rate, n * 0.25, 0.22, noteHz(tune[n % 16]), 0.4, harmonics, vibrato);
        // Every fourth note also starts a bass note two octaves lower, whose 0.9 s reach under the
        // melody notes at 0, 0.25, 0.5 and 0.75 s.
        if (n % 4 == 0) addNote(out, rate, n * 0.25, 0.9, noteHz(tune[n % 16] - 24), 0.3, 4);
    }
    return out;
}

// A drum pattern: a kick on the beats, a snare on the off-beats and closed hats on the eighths.
inline std::vector<float> drums(double rate, double seconds, std::uint32_t seed = 5) {
    std::vector<float> out(static_cast<std::size_t>(rate * seconds));
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1, 1);
    for (int n = 0; n * 0.25 < seconds; ++n) {
        const auto start = static_cast<std::size_t>(n * 0.25 * rate);
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.2 * rate) && start + i < out.size(); ++i) {
            const double t = i / rate;
            // Hat and snare draw from the same engine, so an added or removed draw changes all the
            // noise after it.
            double v = 0.05 * noise(random) * std::exp(-t / 0.02);  // hat
            // The factor before t falls from 150 towards 50, which gives the kick its dropping
            // pitch.
            if (n % 4 == 0) v += 0.6 * std::sin(kTau * (50 + 100 * std::exp(-t / 0.03)) * t) * std::exp(-t / 0.12);
            if (n % 4 == 2) v += 0.35 * noise(random) * std::exp(-t / 0.06);
            out[start + i] += static_cast<float>(v);
        }
    }
    return out;
}

// The result has the length of a: a longer b loses its tail, and past the end of a shorter b the
// samples of a stay as they are.
inline std::vector<float> mix(std::vector<float> a, const std::vector<float>& b, float gain = 1) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) a[i] += gain * b[i];
    return a;
}

inline std::vector<float> tone(double rate, double seconds, double hz, double amplitude = 0.5) {
    std::vector<float> out(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(amplitude * std::sin(kTau * hz * i / rate));
    return out;
}

// Tone bursts: `on` seconds of tone, `off` of silence.
inline std::vector<float> beeps(double rate, double seconds, double hz, double on, double off) {
    auto out = tone(rate, seconds, hz);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // With on 0.2 and off 0.3, time 0.65 lies 0.15 into its period and sounds, while 0.75 lies
        // 0.25 in and is silenced.
        if (std::fmod(i / rate, on + off) >= on) out[i] = 0;
    }
    return out;
}

inline std::vector<float> sweep(double rate, double seconds, double from, double to) {
    std::vector<float> out(static_cast<std::size_t>(rate * seconds));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The frequency moves by equal ratios in equal times: from 100 to 400 Hz it passes 200
        // halfway. Both ends must be above zero for the ratio to work.
        phase += kTau * from * std::pow(to / from, i / rate / seconds) / rate;
        out[i] = static_cast<float>(0.5 * std::sin(phase));
    }
    return out;
}

inline std::vector<float> whiteNoise(double rate, double seconds, double amplitude = 0.3, std::uint32_t seed = 1) {
    std::mt19937 random(seed);
    // The amplitude is the standard deviation, not a peak, so single samples can exceed it.
    std::normal_distribution<float> normal(0, static_cast<float>(amplitude));
    std::vector<float> out(static_cast<std::size_t>(rate * seconds));
    for (float& v : out) v = normal(random);
    return out;
}

// Pink noise by Paul Kellet's filter over white noise.
inline std::vector<float> pinkNoise(double rate, double seconds, std::uint32_t seed = 2) {
    auto white = whiteNoise(rate, seconds, 1.0, seed);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (float& v : white) {
        // Keeps the white sample, because v is overwritten before b6 is computed from it.
        const double w = v;
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        v = static_cast<float>(0.05 * (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362));
        // Set after the output, so b6 contributes the previous sample's value; moving it up would
        // change the filter.
        b6 = w * 0.115926;
    }
    return white;
}

// Noise whose loudness swings at `hz`, like the syllables of speech but with nothing voiced.
inline std::vector<float> modulatedNoise(double rate, double seconds, double hz) {
    auto out = pinkNoise(rate, seconds, 9);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The gain swings between 0 and 1, so the noise fades out fully once in each period of 1 /
        // hz seconds.
        out[i] *= static_cast<float>(0.5 + 0.5 * std::sin(kTau * hz * i / rate));
    }
    return out;
}

}  // namespace tonlark::test
