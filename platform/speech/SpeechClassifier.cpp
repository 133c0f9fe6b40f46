#include "platform/speech/SpeechClassifier.h"

#include <algorithm>
#include <bit>
#include <functional>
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
constexpr double kTiny = 1e-12;
constexpr double kBandLow = 300, kBandHigh = 3'400;  // everything is measured in the telephone band
// Level: every frame is measured as if the stream's recent loudest frame stood at kReferenceDB (a
// gain of at most kMaxGainDB); that reference follows a louder frame at once and falls by
// kReferenceFall dB a frame.
constexpr double kSilenceDB = SpeechClassifier::kSilenceDB, kNoiseFloorDB = SpeechClassifier::kNoiseFloorDB;
constexpr double kReferenceDB = -15, kMaxGainDB = 60, kMinGainDB = -20, kReferenceFall = 0.005;

#include "platform/speech/SpeechModel.inc"
#include "platform/speech/SpeechFrameModel.inc"

constexpr float kFrameFloor = -4;      // band levels (dB / 10) are floored here: silence is no pattern
constexpr float kBandMeanRate = 0.01f;  // the running mean of a band follows its level over about a second

double dB(double power) { return 10 * std::log10(power + kTiny); }

double logistic(double x) { return 1 / (1 + std::exp(-x)); }

// How steadily an envelope (dB, frame by frame; used as scratch) repeats: the highest normalised
// correlation of its slope with itself at a lag of 6 to 40 frames (60 to 400 ms), each lag
// corrected for the overlap it leaves. The slope is taken over three frames of the envelope
// smoothed over three, and clipped to 3 dB a frame, so that one onset or a change of chord does
// not drown the rest. Near 1 for a tremolo, a swelling or a steady cadence of notes or tones.
double regularity(std::vector<double>& e) {
    if (e.size() < 16) return 0;
    // In place: each value is written one frame before the first it was made from.
    for (std::size_t i = 1; i + 1 < e.size(); ++i) e[i - 1] = (e[i - 1] + e[i] + e[i + 1]) / 3;
    e.resize(e.size() - 2);
    for (std::size_t i = 1; i + 1 < e.size(); ++i) e[i - 1] = std::clamp(e[i + 1] - e[i - 1], -3.0, 3.0);
    e.resize(e.size() - 2);
    const std::size_t n = e.size();
    double mean = 0;
    for (double v : e) mean += v;
    mean /= double(n);
    double power = 0;
    for (double& v : e) v -= mean, power += v * v;
    if (power < 1e-9) return 0;
    double best = 0;
    for (std::size_t lag = 6; lag <= 40 && 2 * lag <= n; ++lag) {
        double r = 0;
        for (std::size_t i = 0; i + lag < n; ++i) r += e[i] * e[i + lag];
        best = std::max(best, r / power * double(n) / double(n - lag));
    }
    return std::min(best, 1.0);
}

}  // namespace

const SpeechClassifier::FrameModel& SpeechClassifier::builtInFrameModel() {
    static const FrameModel model = [] {
        FrameModel m;
        std::copy(std::begin(kFrameMean), std::end(kFrameMean), m.mean.begin());
        std::copy(std::begin(kFrameScale), std::end(kFrameScale), m.scale.begin());
        for (std::size_t e = 0; e < kFrameNetworks; ++e) {
            m.weights1[e].resize(kFrameInputs * kFrameHidden);
            for (std::size_t u = 0; u < kFrameHidden; ++u) {
                for (std::size_t k = 0; k < kFrameInputs; ++k) m.weights1[e][k * kFrameHidden + u] = kFrameWeights1[e][u][k];
            }
            std::copy(std::begin(kFrameBias1[e]), std::end(kFrameBias1[e]), m.bias1[e].begin());
            m.weights2[e].resize(kFrameHidden2 * kFrameHidden);
            for (std::size_t u = 0; u < kFrameHidden2; ++u) {
                std::copy(std::begin(kFrameWeights2[e][u]), std::end(kFrameWeights2[e][u]), m.weights2[e].begin() + long(u * kFrameHidden));
            }
            std::copy(std::begin(kFrameBias2[e]), std::end(kFrameBias2[e]), m.bias2[e].begin());
            std::copy(std::begin(kFrameWeights3[e]), std::end(kFrameWeights3[e]), m.weights3[e].begin());
            m.bias3[e] = kFrameBias3[e];
        }
        return m;
    }();
    return model;
}

SpeechClassifier::SpeechClassifier(double sampleRate, double windowSeconds, double overlap)
    : rate_(sampleRate), step_(sampleRate / kAnalysisRate), frameModel_(&builtInFrameModel()) {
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
    // Log-spaced bands across the telephone band.
    for (std::size_t b = 0; b < kBands; ++b) {
        const double lo = kBandLow * std::pow(kBandHigh / kBandLow, double(b) / kBands);
        const double hi = kBandLow * std::pow(kBandHigh / kBandLow, double(b + 1) / kBands);
        const auto first = static_cast<std::size_t>(lo * kFft / kAnalysisRate);
        const auto last = std::max(first + 1, static_cast<std::size_t>(hi * kFft / kAnalysisRate));
        bandBins_.emplace_back(first, last);
    }
    // Mel-spaced bands across the telephone band for the frame network.
    auto mel = [](double hz) { return 2595 * std::log10(1 + hz / 700); };
    auto hz = [](double m) { return 700 * (std::pow(10.0, m / 2595) - 1); };
    for (std::size_t b = 0; b < kFrameBands; ++b) {
        const double lo = hz(mel(kBandLow) + (mel(kBandHigh) - mel(kBandLow)) * double(b) / kFrameBands);
        const double hi = hz(mel(kBandLow) + (mel(kBandHigh) - mel(kBandLow)) * double(b + 1) / kFrameBands);
        const auto first = static_cast<std::size_t>(std::lround(lo * kFft / kAnalysisRate));
        const auto last = std::max(first + 1, static_cast<std::size_t>(std::lround(hi * kFft / kAnalysisRate)));
        melBins_.emplace_back(first, last);
    }
    frameFeatures_.resize(kFrameRing);
    posteriors_.assign(framesPerWindow_, 0.0f);
    re_.resize(kFft);
    im_.resize(kFft);
    power_.resize(kFft / 2 + 1);
    smoothed_.resize(kFft / 2 + 1);
    floor_.resize(kFft / 2 + 1);
    frameBuffer_.assign(kFrame * 2, 0.0f);
    frames_.resize(framesPerWindow_);
    lagScratch_.resize(kMaxLag + 2);
    levels_.reserve(framesPerWindow_);
    sorted_.reserve(framesPerWindow_);
    pitches_.reserve(2 * framesPerWindow_);
    active_.reserve(framesPerWindow_);
    voiced_.reserve(framesPerWindow_);
    excessMean_.reserve(framesPerWindow_);
    envelope_.reserve(framesPerWindow_);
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
    bandMean_.fill(0);
    std::fill(posteriors_.begin(), posteriors_.end(), 0.0f);
    bandBackground_.fill(0);
    sourceFrames_ = 0;
    nextWindowEnd_ = windowFrames_;
    heard_ = 0;
    heldLength_ = swungLength_ = 0;
    lastVoiced_ = false;
    noteCount_ = 0;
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
            setAgainstPast(w.features);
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

void SpeechClassifier::transform() {
    // In-place radix-2 transform of (re_, im_), whose input is already in bit-reversed order.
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
}

void SpeechClassifier::analyseFrame() {
    Frame f;
    const float* frame = &frameBuffer_[frameAt_];  // oldest first
    double energy = 0;
    for (std::size_t i = 0; i < kFrame; ++i) energy += double(frame[i]) * frame[i];
    f.energy = energy / kFrame;
    const double level = std::max(dB(f.energy), -120.0);
    reference_ = frameCount_ == 0 ? level : std::max(level, reference_ - kReferenceFall);
    const double gain = std::pow(10.0, std::clamp(kReferenceDB - reference_, kMinGainDB, kMaxGainDB) / 20);

    // Spectrum of the windowed frame.
    std::fill(re_.begin(), re_.end(), 0.0);
    std::fill(im_.begin(), im_.end(), 0.0);
    for (std::size_t i = 0; i < kFrame; ++i) re_[bitReverse_[i]] = gain * frame[i] * hann_[i];
    transform();
    std::vector<double>& power = power_;
    for (std::size_t k = 0; k <= kFft / 2; ++k) power[k] = re_[k] * re_[k] + im_[k] * im_[k];

    const auto lo = static_cast<std::size_t>(kBandLow * kFft / kAnalysisRate);
    const auto mid = static_cast<std::size_t>(1'500 * kFft / kAnalysisRate);
    const auto hi = static_cast<std::size_t>(kBandHigh * kFft / kAnalysisRate);

    // A steady background (noise, a held chord) is taken out before anything is measured: each
    // bin's floor follows the minimum of its smoothed power and may rise by about 4 dB a second;
    // what stands over the floor is kept, with a little of the rest.
    double rawLog = 0, raw = 0;
    for (std::size_t k = lo; k < hi; ++k) {
        rawLog += std::log(power[k] + kTiny);
        raw += power[k];
    }
    f.rawEnergy = raw;
    // Each band's level against a slow background: it rises by 1 dB a second while the band is
    // over it and falls by 4 dB a second while under, so it settles at about the 20th percentile
    // of the last several seconds; a talker's syllables over music stand out of it, and the
    // talker's pauses keep it down.
    for (std::size_t b = 0; b < kBands; ++b) {
        double sum = 0;
        for (std::size_t k = bandBins_[b].first; k < bandBins_[b].second; ++k) sum += power[k];
        const double level = std::max(dB(sum), -100.0);
        double& background = bandBackground_[b];
        if (frameCount_ == 0) background = level;
        f.excess[b] = static_cast<float>(std::clamp(level - background, -30.0, 40.0));
        background += level > background ? 0.01 : -0.04;
    }
    f.rawFlatness = std::exp(rawLog / double(hi - lo)) / (raw / double(hi - lo) + kTiny);
    // Signal tones are one or two steady partials: the share of the band's power in the two
    // strongest peaks (each with the two bins either side, the main lobe of the window).
    {
        auto peak = [&](std::size_t skipFrom, std::size_t skipTo) {
            std::size_t best = lo;
            double top = -1;
            for (std::size_t k = lo; k < hi; ++k) {
                if (k >= skipFrom && k < skipTo) continue;
                if (power[k] > top) top = power[k], best = k;
            }
            return best;
        };
        auto lobe = [&](std::size_t k) {
            double sum = 0;
            for (std::size_t j = k >= lo + 2 ? k - 2 : lo; j <= k + 2 && j < hi; ++j) sum += power[j];
            return sum;
        };
        const std::size_t first = peak(0, 0);
        const std::size_t second = peak(first >= 4 ? first - 4 : 0, first + 5);  // lobes that do not overlap
        f.tonal = std::min(1.0, (lobe(first) + lobe(second)) / (raw + kTiny));
    }
    // The frame network's bands: levels of the whole (raw) spectrum, each against its running mean.
    auto& features = frameFeatures_[frameCount_ % kFrameRing];
    auto melLevel = [&](std::size_t b) {
        double sum = 0;
        for (std::size_t k = melBins_[b].first; k < melBins_[b].second; ++k) sum += power[k];
        return std::max(kFrameFloor, static_cast<float>(dB(sum / double(melBins_[b].second - melBins_[b].first)) / 10));
    };
    for (std::size_t b = 0; b < kFrameBands; ++b) {
        const float level = melLevel(b);
        if (frameCount_ == 0) bandMean_[b] = level;
        bandMean_[b] += kBandMeanRate * (level - bandMean_[b]);
        features[b] = level - bandMean_[b];
    }
    for (std::size_t k = lo; k < hi; ++k) {
        if (frameCount_ == 0) {
            smoothed_[k] = floor_[k] = power[k];
        } else {
            smoothed_[k] = 0.8 * smoothed_[k] + 0.2 * power[k];
            floor_[k] = std::min(smoothed_[k], floor_[k] * 1.01 + kTiny);
        }
        power[k] = std::max(power[k] - 2.5 * floor_[k], 0.01 * power[k]);
    }
    for (std::size_t b = 0; b < kBands; ++b) {
        double sum = 0;
        for (std::size_t k = bandBins_[b].first; k < bandBins_[b].second; ++k) sum += power[k];
        f.bands[b] = static_cast<float>(dB(sum));
    }
    // And what stands over the background in the same bands, against the same means.
    for (std::size_t b = 0; b < kFrameBands; ++b) features[kFrameBands + b] = melLevel(b) - bandMean_[b];
    double logSum = 0, lower = 0, upper = 0;
    for (std::size_t k = lo; k < hi; ++k) {
        logSum += std::log(power[k] + kTiny);
        (k < mid ? lower : upper) += power[k];
    }
    f.voiceEnergy = lower + upper;
    f.flatness = std::exp(logSum / double(hi - lo)) / (f.voiceEnergy / double(hi - lo) + kTiny);
    f.tilt = dB(upper / double(hi - mid)) - dB(lower / double(mid - lo));

    // Autocorrelation of the compressed spectrum within the band (the inverse transform of a
    // real, even spectrum is the forward one): periodic sounds keep their peak at the pitch
    // period, while the compression keeps one loud partial or a noise floor from dominating.
    const double floor = f.voiceEnergy / double(hi - lo) * 1e-6 + kTiny;
    for (std::size_t k = 0; k < kFft; ++k) {
        const std::size_t bin = k <= kFft / 2 ? k : kFft - k;
        const double taper = bin < lo || bin >= hi ? 0.0 : 1.0;
        re_[bitReverse_[k]] = taper * std::pow(power[bin] + floor, 0.33);
        im_[bitReverse_[k]] = 0;
    }
    transform();
    const double r0 = re_[0];
    if (r0 > kTiny && f.voiceEnergy > 1e-9) {
        std::vector<double>& r = lagScratch_;
        for (std::size_t lag = kMinLag - 1; lag <= kMaxLag + 1; ++lag) r[lag] = re_[lag] / r0 / windowCorrelation_[lag];
        double best = 0;
        for (std::size_t lag = kMinLag; lag <= kMaxLag; ++lag) best = std::max(best, r[lag]);
        // The first peak nearly as high as the best: guards against octave errors.
        for (std::size_t lag = kMinLag; lag <= kMaxLag; ++lag) {
            if (r[lag] >= 0.85 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1] && best > 0) {
                const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
                const double denominator = a - 2 * b + c;
                const double offset = denominator < 0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0.0;
                f.periodicity = std::clamp(b, 0.0, 1.0);
                f.pitch = kAnalysisRate / (double(lag) + offset);
                break;
            }
        }
        // The strongest peak whose lag is neither a multiple nor a fraction of the first period:
        // a second source with a pitch of its own.
        if (f.pitch > 0) {
            const double period = kAnalysisRate / f.pitch;
            std::size_t second = 0;
            for (std::size_t lag = kMinLag; lag <= kMaxLag; ++lag) {
                if (r[lag] < r[lag - 1] || r[lag] < r[lag + 1] || r[lag] <= 0) continue;
                const double ratio = double(lag) / period;
                const double multiple = ratio >= 1 ? ratio : 1 / ratio;
                if (std::fabs(multiple / std::round(multiple) - 1) < 0.04) continue;
                if (second == 0 || r[lag] > r[second]) second = lag;
            }
            if (second) {
                const double a = r[second - 1], b = r[second], c = r[second + 1];
                const double denominator = a - 2 * b + c;
                const double offset = denominator < 0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0.0;
                f.periodicity2 = std::clamp(b, 0.0, 1.0);
                f.pitch2 = kAnalysisRate / (double(second) + offset);
            }
        }
    }
    features[2 * kFrameBands] = static_cast<float>(f.periodicity);
    features[2 * kFrameBands + 1] = static_cast<float>(f.periodicity2);
    // How far the pitch moved from the frame before, semitones, up to 2 (0 when either frame is
    // unvoiced): a voice glides, an instrument holds its note and leaps to the next.
    const bool voiced = f.pitch > 0 && f.periodicity > 0.3;
    const double pitch = voiced ? 12 * std::log2(f.pitch / 100) : 0;
    features[2 * kFrameBands + 2] =
        static_cast<float>(voiced && lastVoiced_ ? std::min(std::fabs(pitch - lastPitch_), 2.0) : 0.0);
    if (frameSink_) frameSink_->insert(frameSink_->end(), features.begin(), features.end());
    frames_[frameCount_ % framesPerWindow_] = f;
    trackNotes(voiced, pitch);
    judgeFrame();
    ++frameCount_;
}

void SpeechClassifier::trackNotes(bool voiced, double pitch) {
    const double step = voiced && lastVoiced_ ? std::fabs(pitch - lastPitch_) : 1e9;
    // A held note: at least 5 voiced frames whose pitch moves less than 10 cents a frame, taken at
    // their median. A note held longer than the run's room counts again, at the same pitch, which
    // forms no step.
    if (heldLength_ && (step >= 0.1 || heldLength_ == kHeldRun)) {
        if (heldLength_ >= 5) {
            const auto middle = heldRun_.begin() + long(heldLength_ / 2);
            std::nth_element(heldRun_.begin(), middle, heldRun_.begin() + long(heldLength_));
            addNote(*middle, heldLength_);
        }
        heldLength_ = 0;
    }
    // A note with a vibrato: at least 200 ms of voiced frames whose pitch moves less than 40 cents
    // a frame and swings over 30 to 150 cents, crossing its middle at least twice; taken at that
    // middle. A talker's pitch rarely swings so narrowly about one place for so long.
    if (swungLength_ && (step >= 0.4 || swungLength_ == kSwungRun)) {
        if (swungLength_ >= 20) {
            const auto [low, high] = std::minmax_element(swungRun_.begin(), swungRun_.begin() + long(swungLength_));
            const double swing = *high - *low, middle = (*high + *low) / 2;
            int crossings = 0, side = 0;
            for (std::size_t i = 0; i < swungLength_; ++i) {
                const int now = swungRun_[i] > middle ? 1 : swungRun_[i] < middle ? -1 : 0;
                if (now != 0 && side != 0 && now != side) ++crossings;
                if (now != 0) side = now;
            }
            if (swing >= 0.3 && swing <= 1.5 && crossings >= 2) addNote(middle, swungLength_);
        }
        swungLength_ = 0;
    }
    if (voiced) {
        heldRun_[heldLength_++] = pitch;
        swungRun_[swungLength_++] = pitch;
    }
    lastVoiced_ = voiced;
    lastPitch_ = pitch;
}

void SpeechClassifier::addNote(double semitones, std::size_t frames) {
    notes_[noteCount_ % kNotes] = {frameCount_, semitones, double(frames)};
    ++noteCount_;
}

void SpeechClassifier::measureTuning(Features& out, const std::vector<double>& windowPitches) {
    // The notes of the last 15 s, each weighing as many frames as it was held, less with a time
    // constant of 5 s.
    constexpr double kNoteLife = 1'500, kNoteFade = 500;  // frames
    constexpr double kPrior = 20;  // weight at 0 (frames times frames), so that a few short notes cannot decide it
    std::array<double, kNotes> weight, pitch;
    std::size_t m = 0;
    for (std::size_t k = 0; k < std::min(noteCount_, kNotes); ++k) {
        const double age = double(frameCount_ - notes_[k].frame);
        if (age > kNoteLife) continue;
        weight[m] = notes_[k].frames * std::exp(-age / kNoteFade);
        pitch[m] = notes_[k].semitones;
        ++m;
    }
    if (m == 0) return;
    // The mean cosine of the steps between notes more than 70 cents apart (a note and its own
    // vibrato or bend say nothing), counted in semitones: near 1 when they share a tuning.
    double sum = 0, pairs = 0, re = 0, im = 0;
    for (std::size_t i = 0; i < m; ++i) {
        re += weight[i] * std::cos(2 * std::numbers::pi * pitch[i]);
        im += weight[i] * std::sin(2 * std::numbers::pi * pitch[i]);
        for (std::size_t j = i + 1; j < m; ++j) {
            const double step = pitch[i] - pitch[j];
            if (std::fabs(step) <= 0.7) continue;
            const double w = weight[i] * weight[j];
            sum += w * std::cos(2 * std::numbers::pi * step);
            pairs += w;
        }
    }
    out.onTuning = sum / (pairs + kPrior);
    // Where the tuning lies within the semitone: the notes' circular mean.
    const double place = std::atan2(im, re) / (2 * std::numbers::pi);
    std::size_t on = 0;
    for (double p : windowPitches) on += std::fabs(p - place - std::round(p - place)) < 0.15;
    out.voicedOnTuning =
        windowPitches.empty() ? 0 : double(on) / double(windowPitches.size()) * std::max(0.0, out.onTuning);
}

void SpeechClassifier::judgeFrame() {
    // The frame `kFrameDelay` back, now that the frames after it are in; before the stream's
    // start its first frame stands in.
    if (frameCount_ < kFrameDelay) return;
    const std::size_t judged = frameCount_ - kFrameDelay;
    const FrameModel& model = *frameModel_;
    float* in = frameInput_.data();
    for (std::size_t p = 0; p < 2 * kFrameContext + 1; ++p) {
        const std::size_t at = judged + p * kFrameStride >= kFrameDelay ? judged + p * kFrameStride - kFrameDelay : 0;
        const auto& features = frameFeatures_[at % kFrameRing];
        for (std::size_t k = 0; k < kFrameFeatures; ++k) {
            in[p * kFrameFeatures + k] = (features[k] - model.mean[k]) * model.scale[k];
        }
    }
    float posterior = 0, networks = 0;
    for (std::size_t e = 0; e < kFrameNetworks; ++e) {
        if (frameNetworks_ != 0 && (frameNetworks_ >> e & 1) == 0) continue;
        // Input by input over all units at once (the weights are held transposed), which keeps
        // each unit's sum in the same order while the units run side by side.
        float hidden[kFrameHidden] = {};
        const float* w = model.weights1[e].data();
        for (std::size_t k = 0; k < kFrameInputs; ++k, w += kFrameHidden) {
            const float x = in[k];
            for (std::size_t u = 0; u < kFrameHidden; ++u) hidden[u] += w[u] * x;
        }
        for (std::size_t u = 0; u < kFrameHidden; ++u) hidden[u] = std::tanh(hidden[u] + model.bias1[e][u]);
        float z = model.bias3[e];
        for (std::size_t u = 0; u < kFrameHidden2; ++u) {
            float a = model.bias2[e][u];
            const float* w2 = model.weights2[e].data() + u * kFrameHidden;
            for (std::size_t k = 0; k < kFrameHidden; ++k) a += w2[k] * hidden[k];
            z += model.weights3[e][u] * std::tanh(a);
        }
        posterior += static_cast<float>(logistic(z));
        networks += 1;
    }
    posteriors_[judged % framesPerWindow_] = posterior / networks;
}

SpeechClassifier::Features SpeechClassifier::judge() {
    Features out;
    const std::size_t n = std::min(frameCount_, framesPerWindow_);
    if (n < 2) return out;
    auto frame = [&](std::size_t i) -> const Frame& {  // i = 0 is the oldest of the window
        return frames_[(frameCount_ - n + i) % framesPerWindow_];
    };
    for (std::size_t i = 0; i < n; ++i) out.levelDB = std::max(out.levelDB, dB(frame(i).energy));
    out.silent = out.levelDB < kSilenceDB || out.levelDB < reference_ - kNoiseFloorDB;
    if (out.silent) return out;

    levels_.clear();
    active_.assign(n, 0);
    voiced_.assign(n, 0);
    double bandTop = -200;
    for (std::size_t i = 0; i < n; ++i) {
        levels_.push_back(dB(frame(i).voiceEnergy / kFft));
        bandTop = std::max(bandTop, levels_.back());
    }
    std::size_t activeCount = 0, voicedCount = 0, strong = 0;
    double flatness = 0, periodicity = 0, tiltSum = 0, tiltSquares = 0, envelopeMean = 0, rawFlatness = 0, foreground = 0;
    double tonal = 0, tonalFrames = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Frame& f = frame(i);
        active_[i] = levels_[i] > bandTop - 30 && levels_[i] > -80;
        voiced_[i] = active_[i] && f.periodicity > 0.3;
        envelopeMean += std::sqrt(f.voiceEnergy);
        if (!active_[i]) continue;
        ++activeCount;
        periodicity += f.periodicity;
        strong += f.periodicity > 0.7;
        tiltSum += f.tilt;
        tiltSquares += f.tilt * f.tilt;
        rawFlatness += f.rawFlatness;
        tonal += f.tonal;
        tonalFrames += f.tonal > 0.85;
        foreground += dB(f.voiceEnergy) - dB(f.rawEnergy);
        if (voiced_[i]) {
            ++voicedCount;
            flatness += f.flatness;
        }
    }
    envelopeMean /= double(n);
    const double seconds = double(n) * kHop / kAnalysisRate;
    out.activeFraction = double(activeCount) / double(n);
    out.voicedFraction = double(voicedCount) / double(n);
    out.periodicity = activeCount ? periodicity / double(activeCount) : 0;
    out.stronglyVoiced = activeCount ? double(strong) / double(activeCount) : 0;
    out.flatness = voicedCount ? flatness / double(voicedCount) : 1.0;
    windowLevel_ = 0;
    windowProfile_.fill(0);
    for (std::size_t i = 0; i < n; ++i) {
        if (!active_[i]) continue;
        windowLevel_ += levels_[i];
        for (std::size_t b = 0; b < kBands; ++b) windowProfile_[b] += frame(i).bands[b];
    }
    if (activeCount) {
        windowLevel_ /= double(activeCount);
        double all = 0;
        for (double& p : windowProfile_) all += p /= double(activeCount);
        for (double& p : windowProfile_) p -= all / kBands;
        out.rawFlatness = rawFlatness / double(activeCount);
        out.tonal = tonal / double(activeCount);
        out.tonalFrames = tonalFrames / double(activeCount);
        out.foreground = foreground / double(activeCount);
        out.tilt = tiltSum / double(activeCount);
        out.tiltSpread = std::sqrt(std::max(0.0, tiltSquares / double(activeCount) - out.tilt * out.tilt));
    }

    // Levels floored 50 dB under the loudest frame, so that digital silence does not dominate.
    for (double& l : levels_) l = std::max(l, bandTop - 50);
    sorted_.assign(levels_.begin(), levels_.end());
    std::sort(sorted_.begin(), sorted_.end());
    out.levelRange = sorted_[n * 9 / 10] - sorted_[n / 10];

    // Modulation at 2 to 8 Hz of the band's amplitude envelope (depth) and of its level in dB,
    // after removing their straight-line trends (a decaying note is not a syllable).
    double levelMean = 0;
    for (double l : levels_) levelMean += l;
    levelMean /= double(n);
    const double centre = (double(n) - 1) / 2;
    double slope = 0, levelSlope = 0, spread = 0;
    for (std::size_t i = 0; i < n; ++i) {
        slope += (double(i) - centre) * (std::sqrt(frame(i).voiceEnergy) - envelopeMean);
        levelSlope += (double(i) - centre) * (levels_[i] - levelMean);
        spread += (double(i) - centre) * (double(i) - centre);
    }
    slope /= spread;
    levelSlope /= spread;
    double modulation = 0, levelModulation = 0;
    for (int hz = 2; hz <= 8; ++hz) {
        double re = 0, im = 0, levelRe = 0, levelIm = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double detrended = std::sqrt(frame(i).voiceEnergy) - envelopeMean - slope * (double(i) - centre);
            const double level = levels_[i] - levelMean - levelSlope * (double(i) - centre);
            const double angle = 2 * std::numbers::pi * hz * (double(i) * kHop / kAnalysisRate);
            const double c = std::cos(angle), s = std::sin(angle);
            re += detrended * c;
            im -= detrended * s;
            levelRe += level * c;
            levelIm -= level * s;
        }
        modulation += re * re + im * im;
        levelModulation += levelRe * levelRe + levelIm * levelIm;
    }
    out.modulation = envelopeMean > 0 ? 2 * std::sqrt(modulation) / double(n) / envelopeMean : 0;

    // The same level modulation in each band: a voice over music may stand out only in its
    // formant bands, where its syllables come and go.
    {
        std::array<double, kBands> top, mean{}, bandSlope{}, depth{};
        top.fill(-200);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t b = 0; b < kBands; ++b) top[b] = std::max<double>(top[b], frame(i).bands[b]);
        auto level = [&](std::size_t i, std::size_t b) {
            return std::max<double>(frame(i).bands[b], top[b] - 50);
        };
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t b = 0; b < kBands; ++b) mean[b] += level(i, b);
        for (double& m : mean) m /= double(n);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t b = 0; b < kBands; ++b) bandSlope[b] += (double(i) - centre) * (level(i, b) - mean[b]);
        for (double& v : bandSlope) v /= spread;
        for (int hz = 2; hz <= 8; ++hz) {
            std::array<double, kBands> re{}, im{};
            for (std::size_t i = 0; i < n; ++i) {
                const double angle = 2 * std::numbers::pi * hz * (double(i) * kHop / kAnalysisRate);
                const double c = std::cos(angle), sn = std::sin(angle);
                for (std::size_t b = 0; b < kBands; ++b) {
                    const double l = level(i, b) - mean[b] - bandSlope[b] * (double(i) - centre);
                    re[b] += l * c;
                    im[b] -= l * sn;
                }
            }
            for (std::size_t b = 0; b < kBands; ++b) depth[b] += re[b] * re[b] + im[b] * im[b];
        }
        for (double& d : depth) d = 2 * std::sqrt(d) / double(n);
        std::array<double, kBands> ordered = depth;
        std::sort(ordered.begin(), ordered.end(), std::greater<>());
        double all = 0;
        for (double d : depth) all += d;
        out.bandModulation = (ordered[0] + ordered[1] + ordered[2]) / 3;
        out.bandModulationSpread = ordered[0] - all / kBands;
    }
    out.levelModulation = 2 * std::sqrt(levelModulation) / double(n);
    envelope_.resize(n);
    for (std::size_t i = 0; i < n; ++i) envelope_[i] = levels_[i];
    out.envelopeRegularity = regularity(envelope_);

    // The excess over each band's slow background: how much, how it comes and goes at syllable
    // rate, and whether the bands rise and fall together.
    {
        std::vector<double>& mean = excessMean_;
        mean.assign(n, 0.0);
        double total = 0, meanOfMean = 0;
        std::size_t broad = 0, counted = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t over = 0;
            for (std::size_t b = 0; b < kBands; ++b) {
                mean[i] += std::max(0.0f, frame(i).excess[b]);
                over += frame(i).excess[b] >= 6;
            }
            mean[i] /= kBands;
            meanOfMean += mean[i];
            if (!active_[i]) continue;
            ++counted;
            total += mean[i];
            broad += over * 3 >= kBands;
        }
        meanOfMean /= double(n);
        out.excess = counted ? total / double(counted) : 0;
        out.excessBroad = counted ? double(broad) / double(counted) : 0;
        double excessSlope = 0;
        for (std::size_t i = 0; i < n; ++i) excessSlope += (double(i) - centre) * (mean[i] - meanOfMean);
        excessSlope /= spread;
        envelope_.resize(n);
        for (std::size_t i = 0; i < n; ++i) envelope_[i] = mean[i];
        out.excessRegularity = regularity(envelope_);
        // The same modulation band by band (the bands' excess, positive part, less its mean).
        std::array<double, kBands> bandMean{}, bandDepth{};
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t b = 0; b < kBands; ++b) bandMean[b] += std::max(0.0f, frame(i).excess[b]);
        for (double& m : bandMean) m /= double(n);
        double depth = 0;
        for (int hz = 2; hz <= 8; ++hz) {
            double re = 0, im = 0;
            std::array<double, kBands> bandRe{}, bandIm{};
            for (std::size_t i = 0; i < n; ++i) {
                const double angle = 2 * std::numbers::pi * hz * (double(i) * kHop / kAnalysisRate);
                const double c = std::cos(angle), sn = std::sin(angle);
                const double e = mean[i] - meanOfMean - excessSlope * (double(i) - centre);
                re += e * c;
                im -= e * sn;
                for (std::size_t b = 0; b < kBands; ++b) {
                    const double be = std::max(0.0f, frame(i).excess[b]) - bandMean[b];
                    bandRe[b] += be * c;
                    bandIm[b] -= be * sn;
                }
            }
            depth += re * re + im * im;
            for (std::size_t b = 0; b < kBands; ++b) bandDepth[b] += bandRe[b] * bandRe[b] + bandIm[b] * bandIm[b];
        }
        out.excessModulation = 2 * std::sqrt(depth) / double(n);
        for (double& d : bandDepth) d = 2 * std::sqrt(d) / double(n);
        std::partial_sort(bandDepth.begin(), bandDepth.begin() + 3, bandDepth.end(), std::greater<>());
        out.excessBandModulation = (bandDepth[0] + bandDepth[1] + bandDepth[2]) / 3;
        // Correlation of each band's excess with the mean over the bands, averaged over the bands.
        double meanSquares = 0;
        for (std::size_t i = 0; i < n; ++i) meanSquares += (mean[i] - meanOfMean) * (mean[i] - meanOfMean);
        double correlation = 0;
        for (std::size_t b = 0; b < kBands; ++b) {
            double cross = 0, squares = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const double e = std::max(0.0f, frame(i).excess[b]) - bandMean[b];
                cross += e * (mean[i] - meanOfMean);
                squares += e * e;
            }
            correlation += squares > 1e-9 && meanSquares > 1e-9 ? cross / std::sqrt(squares * meanSquares) : 0;
        }
        out.comodulation = correlation / kBands;
    }

    // Syllables: peaks of the smoothed level that stand 6 dB over the dips around them.
    {
        std::size_t peaks = 0;
        auto smooth = [&](std::size_t i) {
            double sum = 0;
            int count = 0;
            for (std::size_t j = i >= 2 ? i - 2 : 0; j <= i + 2 && j < n; ++j, ++count) sum += levels_[j];
            return sum / count;
        };
        sorted_.resize(n);
        for (std::size_t i = 0; i < n; ++i) sorted_[i] = smooth(i);
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double v = sorted_[i];
            bool peak = v >= sorted_[i - 1] && v > sorted_[i + 1];
            double left = v, right = v;
            for (std::size_t j = i; j-- > 0 && peak && i - j <= 15;) {
                if (sorted_[j] > v) peak = false;
                left = std::min(left, sorted_[j]);
            }
            for (std::size_t j = i + 1; j < n && peak && j - i <= 15; ++j) {
                if (sorted_[j] > v) peak = false;
                right = std::min(right, sorted_[j]);
            }
            peaks += peak && v - std::max(left, right) >= 6;
        }
        out.syllables = double(peaks) / seconds;
    }

    // Struck sounds die away steadily after each stroke: long runs of falling level. Speech
    // falls only briefly at the end of each syllable.
    {
        double sum = 0, squares = 0;
        std::size_t run = 0;
        for (std::size_t i = 1; i <= n; ++i) {
            if (i < n && active_[i] && levels_[i] < levels_[i - 1] - 0.1) {
                ++run;
            } else {
                sum += double(run);
                squares += double(run) * double(run);
                run = 0;
            }
        }
        out.decayRuns = sum > 0 ? squares / sum : 0;
        // Strokes start at once; a voice takes a few frames to reach its level.
        std::size_t sharp = 0, onsets = 0;
        for (std::size_t i = 3; i < n; ++i) {
            if (levels_[i] - levels_[i - 3] >= 12 && levels_[i - 1] - levels_[i - 3] < 12) {
                ++onsets;
                sharp += levels_[i] - levels_[i - 1] >= 10;
            }
        }
        out.sharpOnsets = onsets ? double(sharp) / double(onsets) : 0;
    }

    // Voiced stretches and the pitch within them.
    std::size_t pairs = 0, glide = 0, steady = 0, changes = 0, fluxPairs = 0, falling = 0, runs = 0, longest = 0,
                inLongRuns = 0, struck = 0, reversals = 0;
    double flux = 0, vibrato = 0, vibratoWeight = 0;
    pitches_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (voiced_[i]) pitches_.push_back(12 * std::log2(frame(i).pitch / 100));
    }
    if (pitches_.size() > 1) {
        double mean = 0, squares = 0;
        for (double p : pitches_) mean += p, squares += p * p;
        mean /= double(pitches_.size());
        out.pitchSpread = std::sqrt(std::max(0.0, squares / double(pitches_.size()) - mean * mean));
    }
    for (std::size_t i = 0; i < n;) {
        if (!voiced_[i]) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && voiced_[end]) ++end;
        const std::size_t length = end - i;
        ++runs;
        longest = std::max(longest, length);
        if (length >= 30) inLongRuns += length;
        if (length >= 5) {
            std::size_t loudest = i;
            for (std::size_t j = i; j < end; ++j) if (levels_[j] > levels_[loudest]) loudest = j;
            struck += loudest <= i + 1 && i > 0;  // a stretch cut by the window's start proves nothing
        }
        // A sung note swings regularly at 4 to 8 Hz around its pitch; speech moves without a period.
        if (length >= 25) {
            const std::size_t first = pitches_.size();
            for (std::size_t j = i; j < end; ++j) pitches_.push_back(12 * std::log2(frame(j).pitch / 100));
            const double* p = pitches_.data() + first;
            double mean = 0, lineSlope = 0, lineSpread = 0;
            for (std::size_t j = 0; j < length; ++j) mean += p[j];
            mean /= double(length);
            const double c = (double(length) - 1) / 2;
            for (std::size_t j = 0; j < length; ++j) {
                lineSlope += (double(j) - c) * (p[j] - mean);
                lineSpread += (double(j) - c) * (double(j) - c);
            }
            lineSlope /= lineSpread;
            auto residual = [&](std::size_t j) { return p[j] - mean - lineSlope * (double(j) - c); };
            double r0 = 0;
            for (std::size_t j = 0; j < length; ++j) r0 += residual(j) * residual(j);
            double best = 0;
            for (std::size_t lag = 12; lag <= 25 && lag + 5 < length; ++lag) {
                double r = 0;
                for (std::size_t j = 0; j + lag < length; ++j) r += residual(j) * residual(j + lag);
                best = std::max(best, r / (r0 + 1e-9) * double(length) / double(length - lag));
            }
            vibrato += best * double(length);
            vibratoWeight += double(length);
            pitches_.resize(first);
        }
        // Changes of direction of the smoothed pitch.
        for (std::size_t j = i + 2; j + 1 < end; ++j) {
            const double before = frame(j).pitch - frame(j - 2).pitch, after = frame(j + 1).pitch - frame(j - 1).pitch;
            reversals += before * after < 0;
        }
        i = end;
    }
    for (std::size_t i = 1; i < n; ++i) {
        if (voiced_[i] != voiced_[i - 1]) ++changes;
        if (voiced_[i] && voiced_[i - 1]) {
            ++pairs;
            const double semitones = 12 * std::log2(frame(i).pitch / frame(i - 1).pitch);
            if (std::fabs(semitones) < 0.08) {
                ++steady;
            } else if (std::fabs(semitones) < 2) {
                ++glide;
                falling += semitones < 0;
            }
        }
        if (active_[i] && active_[i - 1]) {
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
    // The second pitch: does it glide on from a pitch of the frame before, or hold?
    {
        double second = 0;
        std::size_t secondGlides = 0, secondPairs = 0, secondHolds = 0, eitherGlides = 0;
        auto pitchesOf = [&](std::size_t i, double* out) {
            std::size_t count = 0;
            if (voiced_[i]) out[count++] = frame(i).pitch;
            if (active_[i] && frame(i).periodicity2 > 0.3) out[count++] = frame(i).pitch2;
            return count;
        };
        // Semitones from `hz` to the nearest of the pitches.
        auto nearest = [](double hz, const double* pitches, std::size_t count) {
            double best = 1e9;
            for (std::size_t k = 0; k < count; ++k) best = std::min(best, std::fabs(12 * std::log2(hz / pitches[k])));
            return best;
        };
        for (std::size_t i = 0; i < n; ++i) {
            if (active_[i]) second += frame(i).periodicity2;
            if (i == 0) continue;
            double now[2], before[2];
            const std::size_t nowCount = pitchesOf(i, now), beforeCount = pitchesOf(i - 1, before);
            if (!nowCount || !beforeCount) continue;
            bool glides = false;
            for (std::size_t k = 0; k < nowCount; ++k) {
                const double d = nearest(now[k], before, beforeCount);
                const bool glide = d >= 0.08 && d < 2;
                glides = glides || glide;
                const bool isSecond = k == 1 || !voiced_[i];
                if (isSecond) {
                    secondGlides += glide;
                    if (beforeCount == 2 || !voiced_[i - 1]) {
                        ++secondPairs;
                        secondHolds += d < 0.08;
                    }
                }
            }
            eitherGlides += glides;
        }
        out.secondPeriodicity = activeCount ? second / double(activeCount) : 0;
        out.secondGliding = double(secondGlides) / seconds;
        out.secondSteady = secondPairs ? double(secondHolds) / double(secondPairs) : 0;
        out.eitherGliding = double(eitherGlides) / seconds;
    }
    // The frame network's posteriors of the window's frames, `kFrameDelay` frames late.
    if (frameCount_ > kFrameDelay) {
        const std::size_t m = std::min(n, frameCount_ - kFrameDelay);
        sorted_.resize(m);
        double sum = 0;
        std::size_t speech = 0;
        for (std::size_t i = 0; i < m; ++i) {
            const float p = posteriors_[(frameCount_ - kFrameDelay - m + i) % framesPerWindow_];
            sorted_[i] = p;
            sum += p;
            speech += p > 0.5f;
        }
        std::sort(sorted_.begin(), sorted_.end());
        out.frameSpeech = sum / double(m);
        out.frameSpeechShare = double(speech) / double(m);
        out.frameSpeechHigh = sorted_[(m - 1) * 9 / 10];
        out.frameSpeechLow = sorted_[(m - 1) / 4];
    }
    out.voicedRuns = runs ? double(voicedCount) / double(runs) : 0;
    out.longestRun = double(longest) / double(n);
    out.longRuns = voicedCount ? double(inLongRuns) / double(voicedCount) : 0;
    out.pitchGlide = pairs ? double(glide) / double(pairs) : 0;
    out.gliding = double(glide) / seconds;
    out.pitchSteady = pairs ? double(steady) / double(pairs) : 0;
    out.pitchFalling = glide ? double(falling) / double(glide) : 0.5;
    out.pitchReversals = voicedCount ? double(reversals) / (double(voicedCount) * kHop / kAnalysisRate) : 0;
    out.vibrato = vibratoWeight > 0 ? vibrato / vibratoWeight : 0;
    out.struck = runs ? double(struck) / double(runs) : 0;
    out.voicingChanges = double(changes) / seconds;
    out.flux = fluxPairs ? flux / double(fluxPairs) : 0;
    measureTuning(out, pitches_);  // back to the voiced frames' pitches once the runs are measured
    return out;
}

void SpeechClassifier::setAgainstPast(Features& f) {
    if (f.silent) return;  // silence neither tells nor changes the background
    const std::array<double, kTracked> tracked = {f.levelModulation, f.bandModulation, f.modulation, f.eitherGliding,
        f.gliding, f.secondGliding, f.voicingChanges, f.syllables, f.flux, f.tiltSpread, f.levelRange,
        f.excessModulation, f.comodulation, -f.pitchSteady, -f.secondSteady, -f.longRuns};
    const std::array<double, kRecalled> recalled = {f.levelModulation, f.bandModulation, f.eitherGliding,
        f.voicingChanges, f.pitchSteady, f.flux, f.excessModulation, f.comodulation};
    if (heard_ == 0) {
        floors_ = tracked;
        levelFloor_ = windowLevel_;
        meanProfile_ = windowProfile_;
        recalled_ = recalled;
    }
    // The floors fall at once and rise with a time constant of about 8 s; the mean profile
    // follows with about 8 s too.
    const double hopSeconds = double(hopFrames_) / rate_;
    const double rise = std::min(1.0, hopSeconds / 8), fall = 0.5;
    f.history = double(std::min<std::size_t>(heard_, 10)) / 10;
    for (std::size_t k = 0; k < kTracked; ++k) f.overFloor[k] = tracked[k] - floors_[k];
    f.levelOverFloor = windowLevel_ - levelFloor_;
    double change = 0;
    for (std::size_t b = 0; b < kBands; ++b) change += (windowProfile_[b] - meanProfile_[b]) * (windowProfile_[b] - meanProfile_[b]);
    f.shapeChange = std::sqrt(change / kBands);
    f.before = recalled_;

    auto follow = [&](double& floor, double value) { floor += (value < floor ? fall : rise) * (value - floor); };
    for (std::size_t k = 0; k < kTracked; ++k) follow(floors_[k], tracked[k]);
    follow(levelFloor_, windowLevel_);
    for (std::size_t b = 0; b < kBands; ++b) meanProfile_[b] += rise * (windowProfile_[b] - meanProfile_[b]);
    recalled_ = recalled;
    ++heard_;
}

std::array<double, SpeechClassifier::kInputs> SpeechClassifier::Features::inputs() const {
    return {activeFraction, voicedFraction, periodicity, stronglyVoiced, modulation, levelModulation,
            levelRange, voicedRuns, longestRun, longRuns, voicingChanges, pitchGlide,
            pitchSteady, pitchSpread, vibrato, pitchFalling, pitchReversals, flux,
            flatness, tiltSpread, tilt, syllables, struck, rawFlatness, foreground, gliding, decayRuns, sharpOnsets,
            secondPeriodicity, secondGliding, secondSteady, eitherGliding, bandModulation, bandModulationSpread,
            excess, excessModulation, comodulation, excessBroad, history, levelOverFloor, shapeChange,
            overFloor[0], overFloor[1], overFloor[2], overFloor[3], overFloor[4], overFloor[5], overFloor[6],
            overFloor[7], overFloor[8], overFloor[9], overFloor[10], overFloor[11], overFloor[12], overFloor[13],
            overFloor[14], overFloor[15],
            before[0], before[1], before[2], before[3], before[4], before[5], before[6], before[7],
            excessBandModulation, frameSpeech, frameSpeechShare, frameSpeechHigh, frameSpeechLow, tonal, tonalFrames,
            envelopeRegularity, excessRegularity, onTuning, voicedOnTuning};
}

double SpeechClassifier::confidence(const Features& f) {
    if (f.silent) return 0;
    const auto x = f.inputs();
    std::array<double, kInputs> standard;
    for (std::size_t k = 0; k < kInputs; ++k) standard[k] = (x[k] - kInputMean[k]) * kInputScale[k];
    double sum = 0;
    for (std::size_t e = 0; e < kNetworks; ++e) {
        double z = kOutputBias[e];
        for (std::size_t u = 0; u < kHidden; ++u) {
            double a = kHiddenBias[e][u];
            for (std::size_t k = 0; k < kInputs; ++k) a += kHiddenWeights[e][u][k] * standard[k];
            z += kOutputWeights[e][u] * std::tanh(a);
        }
        sum += logistic(z);
    }
    return std::clamp(sum / kNetworks * plausibility(f) * likeness(f, builtInRegions()), 0.0, 1.0);
}

const SpeechClassifier::SpeechRegions& SpeechClassifier::builtInRegions() { return kRegions; }

std::array<double, SpeechClassifier::kInputs> SpeechClassifier::regionScores(const std::array<double, kInputs>& x,
                                                                          const SpeechRegion& r) {
    constexpr std::size_t K = kRegionKnots;
    std::array<double, kInputs> z;
    for (std::size_t k = 0; k < kInputs; ++k) {
        const auto& q = r.knots[k];
        // The normal score of x's place among speech's quantiles, a straight line between knots;
        // where knots tie at x, the middle of the tie.
        const std::size_t low = std::size_t(std::lower_bound(q.begin(), q.end(), x[k]) - q.begin());
        const std::size_t high = std::size_t(std::upper_bound(q.begin(), q.end(), x[k]) - q.begin());
        double score;
        if (low == K) score = r.scores[K - 1];
        else if (high == 0) score = r.scores[0];
        else if (low < high) score = (r.scores[low] + r.scores[high - 1]) / 2;
        else score = r.scores[low - 1] + (r.scores[low] - r.scores[low - 1]) * (x[k] - q[low - 1]) / (q[low] - q[low - 1]);
        z[k] = score - r.mean[k];
    }
    return z;
}

double SpeechClassifier::distanceFromSpeech(const std::array<double, kInputs>& x, const SpeechRegion& r) {
    const auto z = regionScores(x, r);
    double d = 0;
    for (std::size_t i = 0; i < kInputs; ++i) {
        double row = 0;
        for (std::size_t k = 0; k < kInputs; ++k) row += r.precision[i * kInputs + k] * z[k];
        d += z[i] * row;
    }
    return d;
}

double SpeechClassifier::likeness(const Features& f, const SpeechRegion& r) {
    if (r.far <= r.near) return 1;
    return std::clamp((r.far - distanceFromSpeech(f.inputs(), r)) / (r.far - r.near), 0.0, 1.0);
}

double SpeechClassifier::likeness(const Features& f, const SpeechRegions& regions) {
    double best = 0;
    bool any = false;
    for (const auto& r : regions) {
        if (r.far <= r.near) continue;
        any = true;
        best = std::max(best, likeness(f, r));
    }
    return any ? best : 1;
}

double SpeechClassifier::plausibility(const Features& f) {
    // 1 below `from`, 0 above `to`, a straight line between.
    auto under = [](double x, double from, double to) { return std::clamp((to - x) / (to - from), 0.0, 1.0); };
    // Speech's envelope rarely repeats with a correlation over 0.7 (2 % of speech windows).
    const double steadyEnvelope = under(f.envelopeRegularity, 0.8, 0.95);
    // Half the active frames in two partials, 90 % of the frame pairs with their first pitch held
    // and 80 % with their second: a voice's pitch is never held so long in a second of speech.
    const double steadyPartials = (1 - under(f.tonalFrames, 0.4, 0.5)) * (1 - under(f.pitchSteady, 0.85, 0.9)) *
                                  (1 - under(f.secondSteady, 0.75, 0.8));
    // Nearly all of the power of the active frames in one or two partials (a voice spreads its
    // power over many harmonics): a sine, a whistle, a struck bar.
    const double fewPartials = under(f.tonal, 0.9, 0.95);
    // The balance of the band swinging by tens of dB within the second (a voice's tilt spreads
    // over about 15 dB): a sweep.
    const double sweeping = under(f.tiltSpread, 30, 40);
    // Not one voiced frame, in bursts that stand 35 dB over the stream's background: claps,
    // knocks, bursts of noise out of silence.
    const double bursts = f.voicedFraction > 0 ? 1 : under(f.excess, 30, 35);
    // Voicing held through the second: a talker alternates voiced and unvoiced sounds several
    // times a second, so the mean periodicity of the active frames stays near 0.5 at most (0.6 in
    // a few windows of strongly voiced words, 0.69 at most); a sung or played line holds its voicing
    // from note to note.
    const double heldVoicing = under(f.periodicity, 0.6, 0.7);
    return steadyEnvelope * (1 - steadyPartials) * fewPartials * sweeping * bursts * heldVoicing;
}

}  // namespace tonlark
