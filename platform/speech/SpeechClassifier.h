#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tonlark {

// Tells voiced speech from music, tones, noise and silence in a stream of mono samples.
//
// The stream is brought to 16 kHz and cut into 32 ms frames every 10 ms. Each frame gives its
// level, its periodicity (the normalised autocorrelation peak between 75 and 400 Hz, with the
// pitch there), its spectral flatness and a coarse log spectrum. Every `hop` a window of the
// last `window` seconds is judged on what sets speech apart:
//   - syllables: the envelope of the voice band (300 Hz - 3.4 kHz) is modulated at 2 to 8 Hz;
//   - voicing comes and goes: voiced stretches alternate with unvoiced sounds and gaps;
//   - the pitch glides within voiced stretches, where instruments and tones hold it steady;
//   - the spectral envelope keeps moving (formants), where a held note or noise does not;
//   - the voiced frames are harmonic, not noise-like (low flatness).
// The confidence is a smooth combination of these, 0 for silence.
class SpeechClassifier final {
public:
    struct Features {
        double levelDB = -200;        // loudest frame of the window, dBFS
        double activeFraction = 0;    // frames within 30 dB of the loudest
        double voicedFraction = 0;    // frames that are active and periodic
        double modulation = 0;        // 2-8 Hz modulation depth of the voice band's envelope
        double voicedRuns = 0;        // mean length of the voiced stretches, in frames
        double pitchGlide = 0;        // of consecutive voiced frames: pitch moved a little
        double pitchSteady = 0;       // of consecutive voiced frames: pitch held
        double voicingChanges = 0;    // voiced/unvoiced transitions per second
        double flux = 0;              // mean change of the log spectrum between active frames, dB
        double flatness = 0;          // mean spectral flatness of the voiced frames
    };

    struct Window {
        std::int64_t startFrame = 0;  // in samples of the stream at its own rate
        std::int64_t frameCount = 0;
        double confidence = 0;        // of speech, 0 ... 1
        Features features;
    };

    // `windowSeconds` and `overlap` (0 ... 0.95) set the windows; the rate must be positive.
    SpeechClassifier(double sampleRate, double windowSeconds = 1.0, double overlap = 0.5);

    // Feeds samples; calls `onWindow` for every window that is complete.
    void append(const float* samples, std::size_t count, const std::function<void(const Window&)>& onWindow);
    // Forgets the stream: the next sample starts at frame 0.
    void reset();

    static double confidence(const Features& features);

    double sampleRate() const { return rate_; }

private:
    struct Frame {
        double energy = 0;    // mean square
        double voiceEnergy = 0;  // power between 300 Hz and 3.4 kHz
        double periodicity = 0;
        double pitch = 0;     // Hz, 0 when not periodic
        double flatness = 1;
        std::vector<float> bands;  // log energies, dB
    };

    void pushResampled(float sample);
    void analyseFrame();
    Features judge() const;

    double rate_;
    // Resampling to 16 kHz: a low-pass FIR at the source rate, then linear interpolation.
    std::vector<float> fir_, firHistory_;
    std::size_t firAt_ = 0;
    double step_;          // source samples per output sample
    double phase_ = 0;     // position of the next output sample after `previous_`
    float previous_ = 0;
    bool havePrevious_ = false;
    // Framing at 16 kHz.
    std::vector<float> frameBuffer_;  // the last frame's worth of samples, twice over (a ring)
    std::size_t frameAt_ = 0;         // where the oldest of them is
    std::size_t sinceFrame_ = 0;
    std::size_t filled_ = 0;
    std::vector<Frame> frames_;      // ring of the last window's frames
    std::size_t frameCount_ = 0;     // frames made since the stream began
    std::size_t framesPerWindow_, framesPerHop_;
    std::int64_t sourceFrames_ = 0;  // samples taken at the source rate
    std::int64_t windowFrames_, hopFrames_;
    std::int64_t nextWindowEnd_;
    // Analysis tables.
    std::vector<float> hann_;
    std::vector<double> windowCorrelation_;
    std::vector<double> twiddleRe_, twiddleIm_;
    std::vector<std::size_t> bitReverse_;
    std::vector<std::pair<std::size_t, std::size_t>> bandBins_;
    std::vector<double> re_, im_, power_;  // transform scratch
};

}  // namespace tonlark
