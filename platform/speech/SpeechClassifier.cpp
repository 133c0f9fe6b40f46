#include "platform/speech/SpeechClassifier.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace tonlark {
namespace {

constexpr double kAnalysisRate = 16'000;
constexpr std::size_t kFrame = 512;   // 32 ms
constexpr std::size_t kHop = 160;     // 10 ms
constexpr std::size_t kFft = 1024;
constexpr std::size_t kMinLag = 40;   // 400 Hz
constexpr std::size_t kMaxLag = 213;  // 75 Hz
constexpr std::size_t kBands = 16;
constexpr double kTiny = 1e-12;

double dB(double power) { return 10 * std::log10(power + kTiny); }

double logistic(double x) { return 1 / (1 + std::exp(-x)); }

}  // namespace

SpeechClassifier::SpeechClassifier(double sampleRate, double windowSeconds, double overlap)
    : rate_(sampleRate), step_(sampleRate / kAnalysisRate) {
    overlap = std::clamp(overlap, 0.0, 0.95);
    windowFrames_ = std::max<std::int64_t>(1, std::llround(windowSeconds * sampleRate));
    hopFrames_ = std::max<std::int64_t>(1, std::llround(windowSeconds * (1 - overlap) * sampleRate));
    nextWindowEnd_ = windowFrames_;
    framesPerWindow_ = std::max<std::size_t>(2, static_cast<std::size_t>(windowSeconds * kAnalysisRate / kHop));
    framesPerHop_ = std::max<std::size_t>(1, static_cast<std::size_t>(framesPerWindow_ * (1 - overlap)));

    // Anti-alias low-pass (windowed sinc at 7 kHz) when the source is faster than the analysis.
    if (sampleRate > kAnalysisRate * 1.01) {
        const int taps = 2 * static_cast<int>(std::ceil(sampleRate / 2'000)) + 1;  // about 3 kHz transition
        const double cutoff = 7'000 / sampleRate;
        fir_.resize(static_cast<std::size_t>(taps));
        double sum = 0;
        for (int i = 0; i < taps; ++i) {
            const double n = i - (taps - 1) / 2.0;
            const double sinc = n == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * n) / (std::numbers::pi * n);
            const double blackman = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / (taps - 1)) +
                                    0.08 * std::cos(4 * std::numbers::pi * i / (taps - 1));
            fir_[static_cast<std::size_t>(i)] = static_cast<float>(sinc * blackman);
            sum += sinc * blackman;
        }
        for (float& t : fir_) t = static_cast<float>(t / sum);
        firHistory_.assign(fir_.size() * 2, 0.0f);
    }

    hann_.resize(kFrame);
    for (std::size_t i = 0; i < kFrame; ++i) {
        hann_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / kFrame));
    }
    windowCorrelation_.assign(kMaxLag + 2, 0.0);
    for (std::size_t lag = 0; lag < windowCorrelation_.size(); ++lag) {
        for (std::size_t i = 0; i + lag < kFrame; ++i) windowCorrelation_[lag] += double(hann_[i]) * hann_[i + lag];
    }
    for (std::size_t lag = windowCorrelation_.size(); lag-- > 0;) windowCorrelation_[lag] /= windowCorrelation_[0];

    twiddleRe_.resize(kFft / 2);
    twiddleIm_.resize(kFft / 2);
    for (std::size_t k = 0; k < kFft / 2; ++k) {
        twiddleRe_[k] = std::cos(2 * std::numbers::pi * double(k) / kFft);
        twiddleIm_[k] = -std::sin(2 * std::numbers::pi * double(k) / kFft);
    }
    bitReverse_.resize(kFft);
    const int bits = std::countr_zero(kFft);
    for (std::size_t i = 0; i < kFft; ++i) {
        std::size_t r = 0;
        for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReverse_[i] = r;
    }
    // Log-spaced bands from 100 Hz to 5 kHz.
    for (std::size_t b = 0; b < kBands; ++b) {
        const double lo = 100 * std::pow(50.0, double(b) / kBands), hi = 100 * std::pow(50.0, double(b + 1) / kBands);
        const auto first = static_cast<std::size_t>(lo * kFft / kAnalysisRate);
        const auto last = std::max(first + 1, static_cast<std::size_t>(hi * kFft / kAnalysisRate));
        bandBins_.emplace_back(first, last);
    }
    re_.resize(kFft);
    im_.resize(kFft);
    power_.resize(kFft / 2 + 1);
    frameBuffer_.assign(kFrame * 2, 0.0f);
    frames_.resize(framesPerWindow_);
}

void SpeechClassifier::reset() {
    std::fill(firHistory_.begin(), firHistory_.end(), 0.0f);
    firAt_ = 0;
    phase_ = 0;
    previous_ = 0;
    havePrevious_ = false;
    std::fill(frameBuffer_.begin(), frameBuffer_.end(), 0.0f);
    frameAt_ = 0;
    sinceFrame_ = 0;
    filled_ = 0;
    frames_.assign(framesPerWindow_, Frame{});
    frameCount_ = 0;
    sourceFrames_ = 0;
    nextWindowEnd_ = windowFrames_;
}

void SpeechClassifier::append(const float* samples, std::size_t count,
                              const std::function<void(const Window&)>& onWindow) {
    for (std::size_t n = 0; n < count; ++n) {
        float x = std::isfinite(samples[n]) ? samples[n] : 0.0f;
        if (!fir_.empty()) {
            // The history is kept twice over so that the taps always read a contiguous stretch.
            const std::size_t taps = fir_.size();
            firHistory_[firAt_] = firHistory_[firAt_ + taps] = x;
            firAt_ = (firAt_ + 1) % taps;
            const float* h = firHistory_.data() + firAt_;
            const float* c = fir_.data();
            float y = 0;
            for (std::size_t t = 0; t < taps; ++t) y += c[t] * h[t];
            x = y;
        }
        // Linear interpolation onto the 16 kHz grid between the previous sample and this one.
        if (!havePrevious_) {
            previous_ = x;
            havePrevious_ = true;
            pushResampled(x);
            phase_ = step_;
        } else {
            while (phase_ <= 1.0) {
                pushResampled(static_cast<float>(previous_ + (x - previous_) * phase_));
                phase_ += step_;
            }
            phase_ -= 1.0;
            previous_ = x;
        }
        if (++sourceFrames_ == nextWindowEnd_) {
            Window w;
            w.startFrame = nextWindowEnd_ - windowFrames_;
            w.frameCount = windowFrames_;
            w.features = judge();
            w.confidence = confidence(w.features);
            nextWindowEnd_ += hopFrames_;
            if (onWindow) onWindow(w);
        }
    }
}

void SpeechClassifier::pushResampled(float sample) {
    // Written twice, so that the last kFrame samples are always contiguous from frameAt_.
    frameBuffer_[frameAt_] = frameBuffer_[frameAt_ + kFrame] = sample;
    frameAt_ = (frameAt_ + 1) % kFrame;
    filled_ = std::min(filled_ + 1, kFrame);
    if (++sinceFrame_ >= kHop && filled_ >= kFrame / 2) {
        sinceFrame_ = 0;
        analyseFrame();
    }
}

void SpeechClassifier::analyseFrame() {
    Frame f;
    const float* frame = &frameBuffer_[frameAt_];  // oldest first
    double energy = 0;
    for (std::size_t i = 0; i < kFrame; ++i) energy += double(frame[i]) * frame[i];
    f.energy = energy / kFrame;

    // Spectrum of the windowed frame.
    std::fill(re_.begin(), re_.end(), 0.0);
    std::fill(im_.begin(), im_.end(), 0.0);
    for (std::size_t i = 0; i < kFrame; ++i) re_[bitReverse_[i]] = double(frame[i]) * hann_[i];
    // In-place radix-2 transform of (re_, im_), whose input is already in bit-reversed order.
    auto transform = [this] {
        double* re = re_.data();
        double* im = im_.data();
        const double* cosine = twiddleRe_.data();
        const double* sine = twiddleIm_.data();
        for (std::size_t size = 2; size <= kFft; size *= 2) {
            const std::size_t half = size / 2, stride = kFft / size;
            for (std::size_t start = 0; start < kFft; start += size) {
                for (std::size_t k = 0; k < half; ++k) {
                    const std::size_t a = start + k, b = a + half;
                    const double wr = cosine[k * stride], wi = sine[k * stride];
                    const double tr = wr * re[b] - wi * im[b], ti = wr * im[b] + wi * re[b];
                    re[b] = re[a] - tr;
                    im[b] = im[a] - ti;
                    re[a] += tr;
                    im[a] += ti;
                }
            }
        }
    };
    transform();
    std::vector<double>& power = power_;
    for (std::size_t k = 0; k <= kFft / 2; ++k) power[k] = re_[k] * re_[k] + im_[k] * im_[k];

    f.bands.resize(kBands);
    for (std::size_t b = 0; b < kBands; ++b) {
        double sum = 0;
        for (std::size_t k = bandBins_[b].first; k < bandBins_[b].second; ++k) sum += power[k];
        f.bands[b] = static_cast<float>(dB(sum));
    }
    const auto lo = static_cast<std::size_t>(300 * kFft / kAnalysisRate), hi = static_cast<std::size_t>(4000 * kFft / kAnalysisRate);
    double logSum = 0, sum = 0;
    for (std::size_t k = lo; k < hi; ++k) {
        logSum += std::log(power[k] + kTiny);
        sum += power[k];
    }
    f.flatness = std::exp(logSum / double(hi - lo)) / (sum / double(hi - lo) + kTiny);
    const auto voiceLo = static_cast<std::size_t>(300 * kFft / kAnalysisRate);
    const auto voiceHi = static_cast<std::size_t>(3400 * kFft / kAnalysisRate);
    for (std::size_t k = voiceLo; k < voiceHi; ++k) f.voiceEnergy += power[k];

    // Autocorrelation: the inverse transform of the power spectrum (conjugate, forward, conjugate).
    for (std::size_t k = 0; k < kFft; ++k) {
        re_[bitReverse_[k]] = power[k <= kFft / 2 ? k : kFft - k];
        im_[bitReverse_[k]] = 0;
    }
    transform();
    const double r0 = re_[0];
    if (r0 > kTiny * kFft && f.energy > 1e-9) {
        std::vector<double> r(kMaxLag + 2);
        for (std::size_t lag = kMinLag - 1; lag <= kMaxLag + 1; ++lag) {
            r[lag] = re_[lag] / r0 / windowCorrelation_[lag];
        }
        double best = 0;
        for (std::size_t lag = kMinLag; lag <= kMaxLag; ++lag) best = std::max(best, r[lag]);
        // The first peak nearly as high as the best: guards against octave errors.
        for (std::size_t lag = kMinLag; lag <= kMaxLag; ++lag) {
            if (r[lag] >= 0.85 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1] && best > 0) {
                const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
                const double denominator = a - 2 * b + c;
                const double offset = denominator < 0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0.0;
                f.periodicity = std::min(1.0, b);
                f.pitch = kAnalysisRate / (double(lag) + offset);
                break;
            }
        }
    }
    frames_[frameCount_ % framesPerWindow_] = std::move(f);
    ++frameCount_;
}

SpeechClassifier::Features SpeechClassifier::judge() const {
    Features out;
    const std::size_t n = std::min(frameCount_, framesPerWindow_);
    if (n < 2) return out;
    auto frame = [&](std::size_t i) -> const Frame& {  // i = 0 is the oldest of the window
        return frames_[(frameCount_ - n + i) % framesPerWindow_];
    };
    for (std::size_t i = 0; i < n; ++i) out.levelDB = std::max(out.levelDB, dB(frame(i).energy));
    if (out.levelDB < -60) return out;

    std::vector<bool> active(n), voiced(n);
    double envelopeMean = 0;
    std::size_t activeCount = 0, voicedCount = 0;
    double flatness = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double level = dB(frame(i).energy);
        active[i] = level > out.levelDB - 30 && level > -70;
        voiced[i] = active[i] && frame(i).periodicity > 0.5;
        activeCount += active[i];
        voicedCount += voiced[i];
        if (voiced[i]) flatness += frame(i).flatness;
        envelopeMean += std::sqrt(frame(i).voiceEnergy);
    }
    envelopeMean /= double(n);
    out.activeFraction = double(activeCount) / double(n);
    out.voicedFraction = double(voicedCount) / double(n);
    out.flatness = voicedCount ? flatness / double(voicedCount) : 1.0;

    // Modulation depth of the voice band's (300 Hz - 3.4 kHz) amplitude envelope at 2 to 8 Hz,
    // after removing its straight-line trend (a decaying note is not a syllable).
    const double seconds = double(n) * kHop / kAnalysisRate;
    double slope = 0, centre = (double(n) - 1) / 2, spread = 0;
    for (std::size_t i = 0; i < n; ++i) {
        slope += (double(i) - centre) * (std::sqrt(frame(i).voiceEnergy) - envelopeMean);
        spread += (double(i) - centre) * (double(i) - centre);
    }
    slope /= spread;
    double modulation = 0;
    for (int hz = 2; hz <= 8; ++hz) {
        double re = 0, im = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double detrended = std::sqrt(frame(i).voiceEnergy) - envelopeMean - slope * (double(i) - centre);
            const double angle = 2 * std::numbers::pi * hz * (double(i) * kHop / kAnalysisRate);
            re += detrended * std::cos(angle);
            im -= detrended * std::sin(angle);
        }
        modulation += re * re + im * im;
    }
    out.modulation = envelopeMean > 0 ? 2 * std::sqrt(modulation) / double(n) / envelopeMean : 0;

    std::size_t pairs = 0, glide = 0, steady = 0, changes = 0, fluxPairs = 0;
    double flux = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (voiced[i] != voiced[i - 1]) ++changes;
        if (voiced[i] && voiced[i - 1]) {
            ++pairs;
            const double semitones = 12 * std::fabs(std::log2(frame(i).pitch / frame(i - 1).pitch));
            if (semitones < 0.08) {
                ++steady;
            } else if (semitones < 2) {
                ++glide;
            }
        }
        if (active[i] && active[i - 1]) {
            const auto& a = frame(i).bands;
            const auto& b = frame(i - 1).bands;
            double meanA = 0, meanB = 0;
            for (std::size_t k = 0; k < kBands; ++k) meanA += a[k], meanB += b[k];
            meanA /= kBands, meanB /= kBands;
            double d = 0;
            for (std::size_t k = 0; k < kBands; ++k) {
                const double e = (a[k] - meanA) - (b[k] - meanB);
                d += e * e;
            }
            flux += std::sqrt(d / kBands);
            ++fluxPairs;
        }
    }
    out.voicedRuns = voicedCount ? double(voicedCount) / double(voicedCount - pairs) : 0;
    out.pitchGlide = pairs ? double(glide) / double(pairs) : 0;
    out.pitchSteady = pairs ? double(steady) / double(pairs) : 0;
    out.voicingChanges = double(changes) / seconds;
    out.flux = fluxPairs ? flux / double(fluxPairs) : 0;
    return out;
}

double SpeechClassifier::confidence(const Features& f) {
    if (f.levelDB < -60 || f.voicedFraction <= 0) return 0;
    // Each cue is a soft gate between 0 and 1; speech has to pass all of them.
    const double gates[] = {
        logistic((f.modulation - 0.5) / 0.04),      // syllables
        logistic((f.voicedFraction - 0.22) / 0.03),  // a good part of it is voiced ...
        logistic((f.voicedRuns - 3) / 0.5),          // ... in stretches, as vowels are
        logistic((f.pitchGlide - 0.18) / 0.04),     // the pitch glides ...
        logistic((0.8 - f.pitchSteady) / 0.04),     // ... and is not held like a note
        logistic((0.25 - f.flatness) / 0.04),       // voiced frames are harmonic, not noise
        logistic((f.flatness - 0.003) / 0.001),     // but not the pure partials of an instrument
        logistic((32 - f.voicingChanges) / 3),      // voicing does not flicker frame by frame
    };
    double score = 1;
    for (double g : gates) score *= g;
    return std::clamp(score, 0.0, 1.0);
}

}  // namespace tonlark
