/*
 * Synthesises mono test signals at the sample rate the caller passes, and applies call effects to
 * existing ones. Generators that use chance seed their own random engine on each call, so equal
 * arguments give equal samples within one build. The coloured and swelling noises start from
 * white, and the clap, singing and telephone code runs its samples through Biquad sections that
 * remember the past, so samples must pass through them in order. telephone and reverb return as
 * many samples as they get, which lets them be chained and keeps windows aligned with the source.
 */
#pragma once

// Sounds made in code for the speech classifier: singing, pitched drums, claps, noise and
// telephone tones, and the effects a call puts on speech (the telephone band, reverb).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace tonlark::sounds {

using Samples = std::vector<float>;
constexpr double kTau = 2 * std::numbers::pi;

// A second-order section (RBJ cookbook).
struct Biquad {
    // The coefficients are stored already divided by a0, and z1 and z2 carry the filter's memory
    // from one sample to the next. The default values pass the input through unchanged.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    static Biquad make(int type, double rate, double hz, double q) {  // 0 low-pass, 1 high-pass, 2 band-pass
        // `hz` must lie between 0 and half of `rate`, and `q` must be positive. Then alpha is
        // positive and a2 stays below 1, which the filter needs to be stable.
        const double w = kTau * hz / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        Biquad f;
        double b0, b1, b2;
        // The band-pass form has a gain of 1 at `hz` whatever the q, so a narrower band does not
        // get louder at its centre.
        if (type == 0) b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
        else if (type == 1) b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
        else b0 = alpha, b1 = 0, b2 = -alpha;
        const double a0 = 1 + alpha;
        f.b0 = b0 / a0, f.b1 = b1 / a0, f.b2 = b2 / a0, f.a1 = -2 * c / a0, f.a2 = (1 - alpha) / a0;
        return f;
    }
    double operator()(double x) {
        // Transposed direct form II: the output uses the old z1, and the new z1 uses the old z2,
        // so these three statements cannot be reordered.
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The telephone band as a narrowband call delivers it: a 4th-order high-pass at 300 Hz, then
// the steep low-pass of a codec's 8 kHz path (windowed sinc, flat to 3.4 kHz, nothing left by
// 3.8 kHz).
inline Samples telephone(Samples s, double rate) {
    // The two q values are those of a 4th-order Butterworth filter split into two sections. At 300
    // Hz each section's gain equals its q, so together they give 0.541 * 1.307, about 0.707 or -3
    // dB.
    Biquad high[] = {Biquad::make(1, rate, 300, 0.541), Biquad::make(1, rate, 300, 1.307)};
    for (float& v : s) {
        double x = v;
        for (auto& f : high) x = f(x);
        v = static_cast<float>(x);
    }
    // The count is always odd, so the filter has a middle tap and can be centred without a
    // half-sample shift. At 16 kHz this gives 2 * 128 + 1 = 257 taps.
    const int taps = 2 * static_cast<int>(std::ceil(rate / 125)) + 1;  // about 350 Hz of transition
    std::vector<double> h(static_cast<std::size_t>(taps));
    double sum = 0;
    for (int i = 0; i < taps; ++i) {
        // The cutoff is a fraction of the sample rate, halfway between 3.4 and 3.8 kHz. With an
        // odd tap count n reaches exactly 0 at the middle tap, where the sinc formula would divide
        // zero by zero, so its limit is used there.
        const double n = i - (taps - 1) / 2.0, cutoff = 3'600 / rate;
        const double sinc = n == 0 ? 2 * cutoff : std::sin(kTau * cutoff * n) / (std::numbers::pi * n);
        const double blackman = 0.42 - 0.5 * std::cos(kTau * i / (taps - 1)) + 0.08 * std::cos(2 * kTau * i / (taps - 1));
        h[static_cast<std::size_t>(i)] = sinc * blackman;
        sum += sinc * blackman;
    }
    Samples out(s.size());
    const std::size_t half = static_cast<std::size_t>(taps / 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double y = 0;
        for (std::size_t t = 0; t < h.size(); ++t) {
            // The arithmetic is unsigned: when t exceeds i + half, j wraps to a huge value, so the
            // single test below rejects indices before the start as well as past the end. Samples
            // outside the signal thus count as zero.
            const std::size_t j = i + half - t;  // centred: no delay
            if (j < s.size()) y += h[t] * s[j];
        }
        // Dividing by the sum of the taps gives the low-pass a gain of 1 at zero frequency,
        // whatever the tap count.
        out[i] = static_cast<float>(y / sum);
    }
    return out;
}

// A small room: four parallel combs and two all-passes (Schroeder), half wet, about 0.5 s to decay.
inline Samples reverb(const Samples& s, double rate, double seconds = 0.5) {
    const double combs[] = {0.0297, 0.0371, 0.0411, 0.0437}, passes[] = {0.005, 0.0017};
    Samples wet(s.size());
    for (double d : combs) {
        // The delay is rounded down to whole samples and must be at least 1, since it is used as a
        // modulus. At 16 kHz the first comb is 475 samples long.
        const auto delay = static_cast<std::size_t>(d * rate);
        // Each trip round the comb takes d seconds and multiplies by g, so after `seconds` the
        // echo has fallen by 10^-3, or 60 dB. For d = 0.0297 and 0.5 s, g is about 0.66.
        const double g = std::pow(10.0, -3 * d / seconds);
        std::vector<double> line(delay);
        std::size_t at = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // The slot is read before it is overwritten, so y is what went in `delay` samples ago.
            // The wet signal therefore holds echoes only, and the dry sound is added at the end.
            const double y = line[at];
            line[at] = s[i] + g * y;
            at = (at + 1) % delay;
            wet[i] += static_cast<float>(y / 4);
        }
    }
    for (double d : passes) {
        const auto delay = static_cast<std::size_t>(d * rate);
        std::vector<double> line(delay);
        std::size_t at = 0;
        for (float& v : wet) {
            const double buffered = line[at];
            // The same 0.7 feeds back here and forward with a minus sign below, which leaves the
            // level of each frequency unchanged and only smears the echoes in time.
            const double input = v + 0.7 * buffered;
            line[at] = input;
            at = (at + 1) % delay;
            v = static_cast<float>(buffered - 0.7 * input);
        }
    }
    Samples out(s.size());
    // The output is as long as the input, so a tail that would ring past the end is cut off.
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = 0.7f * s[i] + 0.7f * wet[i];
    return out;
}

inline Samples white(double rate, double seconds, unsigned seed) {
    std::mt19937 random(seed);
    // A standard deviation of 0.2 is about -14 dBFS RMS. Values are not clipped, so a rare sample
    // may go beyond 1.
    std::normal_distribution<float> normal(0, 0.2f);
    Samples out(static_cast<std::size_t>(rate * seconds));
    for (float& v : out) v = normal(random);
    return out;
}

// Pink noise (Paul Kellet's filter over white noise).
inline Samples pink(double rate, double seconds, unsigned seed) {
    auto s = white(rate, seconds, seed);
    double b[7] = {};
    for (float& v : s) {
        // Scales the noise from a deviation of 0.2 up to 1 before filtering; the 0.05 below brings
        // the sum down again.
        const double w = v * 5;
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        v = static_cast<float>(0.05 * (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362));
        // Set after the output is computed, so b[6] contributes the previous sample's noise, not
        // the current one's.
        b[6] = w * 0.115926;
    }
    return s;
}

inline Samples brown(double rate, double seconds, unsigned seed) {
    auto s = white(rate, seconds, seed);
    double y = 0;
    for (float& v : s) {
        // A leaky sum: the 0.995 pulls the value back towards zero, so it cannot drift away. It
        // settles at a deviation of 0.02 / sqrt(1 - 0.995^2), about 0.2, much like the white noise
        // it came from.
        y = 0.995 * y + v * 0.1;
        v = static_cast<float>(y);
    }
    return s;
}

// Mains hum with harmonics over a little noise, swelling slowly (a fan or a transformer).
inline Samples hum(double rate, double seconds, double mains, unsigned seed) {
    auto s = white(rate, seconds, seed);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / rate;
        double v = 0;
        for (int h = 1; h <= 8; ++h) v += std::sin(kTau * mains * h * t) / h;
        // s[i] still holds the white noise here, and is mixed in at a tenth of its level as it is
        // replaced. The swell moves the hum's gain between 0.6 and 1.0 at 0.3 Hz.
        s[i] = static_cast<float>(0.2 * v * (0.8 + 0.2 * std::sin(kTau * 0.3 * t)) + 0.1 * s[i]);
    }
    return s;
}

// Noise swelling at `hz`, like syllables with nothing voiced.
inline Samples swelling(double rate, double seconds, double hz, unsigned seed) {
    auto s = pink(rate, seconds, seed);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] *= static_cast<float>(0.5 + 0.5 * std::sin(kTau * hz * i / rate));
    return s;
}

// Sums of sines switched on and off with the given cadence (seconds on, seconds off).
inline Samples tones(double rate, double seconds, std::vector<double> hz, double on, double off) {
    Samples out(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i / rate;
        // An `off` of 0 gives a continuous sound. With 2 s on and 4 s off, t = 7 falls 1 s into
        // the second cycle and sounds, while t = 3 stays silent.
        if (off > 0 && std::fmod(t, on + off) >= on) continue;
        double v = 0;
        for (double f : hz) v += std::sin(kTau * f * t);
        // Dividing by the number of sines keeps the peak within 0.3 however many there are; `hz`
        // must hold at least one.
        out[i] = static_cast<float>(0.3 * v / double(hz.size()));
    }
    return out;
}

// Dialled digits: DTMF pairs of 120 ms with 100 ms between them, in groups.
inline Samples dtmf(double rate, double seconds, unsigned seed) {
    const double low[] = {697, 770, 852, 941}, high[] = {1209, 1336, 1477};
    std::mt19937 random(seed);
    Samples out(static_cast<std::size_t>(rate * seconds));
    double t = 0.2;
    int inGroup = 0;
    while (t < seconds) {
        const double a = low[random() % 4], b = high[random() % 3];
        for (auto i = static_cast<std::size_t>(t * rate); i < out.size() && i < static_cast<std::size_t>((t + 0.12) * rate); ++i) {
            out[i] = static_cast<float>(0.15 * (std::sin(kTau * a * i / rate) + std::sin(kTau * b * i / rate)));
        }
        t += 0.22;
        // After every fourth digit the pause grows from 0.1 s to 0.7 s, as between groups of a
        // number.
        if (++inGroup == 4) t += 0.6, inGroup = 0;
    }
    return out;
}

inline Samples sweep(double rate, double seconds, double from, double to) {
    Samples out(static_cast<std::size_t>(rate * seconds));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // x runs from 0 to 1 every 2.5 s and the pitch rises exponentially with it, so from 100 Hz
        // to 4 kHz it passes about 632 Hz halfway. Adding up the phase keeps the wave continuous
        // when the pitch jumps back.
        const double x = std::fmod(i / rate, 2.5) / 2.5;
        phase += kTau * from * std::pow(to / from, x) / rate;
        out[i] = static_cast<float>(0.3 * std::sin(phase));
    }
    return out;
}

// Drums tuned like toms: each hit glides down in pitch as it decays.
inline Samples toms(double rate, double seconds, unsigned seed, double interval = 0.25) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    Samples out(static_cast<std::size_t>(rate * seconds));
    const double pitches[] = {80, 100, 120, 150, 180, 220};
    for (double t = 0.1; t < seconds; t += interval * (unit(random) < 0.3 ? 2 : 1)) {
        const double f0 = pitches[random() % 6] * (0.9 + 0.2 * unit(random));
        const double decay = 0.15 + 0.25 * unit(random), glide = 0.3 + 0.3 * unit(random);
        double phase = 0;
        const auto first = static_cast<std::size_t>(t * rate);
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.8 * rate) && first + i < out.size(); ++i) {
            const double u = i / rate;
            // The pitch falls from f0 towards f0 * (1 - glide) with a time constant of 120 ms.
            // With f0 = 100 and glide = 0.4 it is about 75 Hz after 0.12 s and tends to 60 Hz.
            const double f = f0 * (1 - glide + glide * std::exp(-u / 0.12));
            phase += kTau * f / rate;
            const double v = (std::sin(phase) + 0.3 * std::sin(2.3 * phase)) * std::exp(-u / decay);
            // Hits are added, not assigned, because one may ring for 0.8 s while the next starts
            // much sooner. The noise term is a short click at the stroke.
            out[first + i] += static_cast<float>(0.4 * v + 0.02 * (unit(random) - 0.5) * std::exp(-u / 0.02));
        }
    }
    return out;
}

// Hand claps: a few noise bursts within 30 ms, band-passed around 1.5 kHz. Applause overlaps many.
inline Samples claps(double rate, double seconds, unsigned seed, double perSecond, double jitter) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    Samples out(static_cast<std::size_t>(rate * seconds));
    // `jitter` must stay below 1 so that t always advances. At 30 a second with jitter 0.9 the
    // gaps range from about 3 to 63 ms, so the 150 ms claps overlap heavily.
    for (double t = 0.05; t < seconds; t += (1 - jitter + 2 * jitter * unit(random)) / perSecond) {
        auto filter = Biquad::make(2, rate, 1000 + 1500 * unit(random), 1.2);
        const auto first = static_cast<std::size_t>(t * rate);
        const double gain = 0.5 + 0.5 * unit(random);
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.15 * rate) && first + i < out.size(); ++i) {
            const double u = i / rate;
            // Bursts start at 0, 10 and 20 ms, each fading with a 2 ms time constant; from 30 ms
            // on a single slower tail follows.
            const double burst = u < 0.03 ? std::exp(-std::fmod(u, 0.01) / 0.002) : std::exp(-(u - 0.03) / 0.03);
            out[first + i] += static_cast<float>(gain * filter(burst * (unit(random) - 0.5) * 2));
        }
    }
    return out;
}

// A sung line: a vowel on every note, with vibrato, consonants between syllables and formants.
inline Samples singing(double rate, double seconds, unsigned seed, double baseHz, double vibratoSemitones,
                       double noteSeconds) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const double vowels[][3] = {{730, 1090, 2440}, {530, 1840, 2480}, {270, 2290, 3010}, {570, 840, 2410}, {300, 870, 2240},
                                {660, 1720, 2410}};
    const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12, 14};
    Samples out(static_cast<std::size_t>(rate * seconds));
    double t = 0.1, phase = 0, previousHz = baseHz;
    int degree = 2;
    while (t < seconds - 0.2) {
        // The melody wanders by at most two scale steps a note, and the clamp keeps the index
        // within the nine entries of `scale`. Degree 8 is 14 semitones up, which takes a base of
        // 294 Hz to about 660 Hz.
        degree = std::clamp(degree + int(random() % 5) - 2, 0, 8);
        const double hz = baseHz * std::pow(2.0, scale[degree] / 12.0);
        const double length = noteSeconds * (0.5 + unit(random)) * (unit(random) < 0.2 ? 2 : 1);
        const auto& v = vowels[random() % 6];
        std::vector<Biquad> formants;
        for (int k = 0; k < 3; ++k) formants.push_back(Biquad::make(2, rate, v[k], 6 + 4 * k));
        auto hiss = Biquad::make(1, rate, 3000, 0.7);
        const double consonant = unit(random) < 0.7 ? 0.04 + 0.05 * unit(random) : 0;
        const double rateHz = 5 + 1.5 * unit(random);
        const auto first = static_cast<std::size_t>(t * rate);
        const auto count = static_cast<std::size_t>(length * rate);
        for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double u = i / rate;
            double y = 0;
            if (u < consonant) {
                y = 0.3 * hiss(unit(random) - 0.5);
            } else {
                const double w = u - consonant;
                // Each note slides from the previous pitch within 60 ms, and vibrato fades in over
                // 300 ms. The phase is carried over from note to note, so the voice does not
                // restart its wave.
                const double glideHz = previousHz + (hz - previousHz) * std::min(1.0, w / 0.06);
                const double vibrato = vibratoSemitones * std::min(1.0, w / 0.3) * std::sin(kTau * rateHz * w);
                phase += kTau * glideHz * std::pow(2.0, vibrato / 12) / rate;
                double source = 0;
                // Harmonics stop below 5 kHz, which keeps them under half the rate even at 16 kHz.
                // A 200 Hz note gets 24 of them.
                for (int h = 1; h * glideHz < 5000; ++h) source += std::sin(h * phase) / h;
                // The note fades in over 40 ms after the consonant and fades out over its last 50
                // ms, so notes do not click.
                const double envelope = std::min(1.0, w / 0.04) * std::min(1.0, (length - u) / 0.05);
                for (auto& f : formants) y += f(source * envelope);
            }
            out[first + i] += static_cast<float>(0.3 * y);
        }
        previousHz = hz;
        t += length + (unit(random) < 0.25 ? 0.15 : 0.0);
    }
    return out;
}

}  // namespace tonlark::sounds
