#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tonlark {

// Tells voiced speech from music, singing, percussion, tones, noise and silence in a stream of
// mono samples.
//
// The stream is brought to 16 kHz and cut into 32 ms frames every 10 ms. Each frame is first
// scaled against the stream's recent loudest frame (which follows a louder frame at once and
// falls slowly), so that a quiet talker and a loud one are measured alike. Each frame is measured
// in the telephone band only (300 Hz - 3.4 kHz), so that a narrowband call and a wideband one
// look alike: its level, its periodicity and pitch (from the autocorrelation of the compressed
// spectrum, which holds up under noise and finds a missing fundamental), its spectral flatness,
// tilt and a coarse log spectrum. Every `hop` a window of the last `window` seconds is described
// by what sets speech apart:
//   - syllables: the level rises and falls at 2 to 8 Hz, with short voiced stretches between
//     unvoiced sounds and gaps; also band by band, since a voice over music may stand out only
//     in its formant bands;
//   - the pitch glides within voiced stretches and across them, where instruments hold a note,
//     singing holds it with a regular vibrato and a drum's pitch only falls;
//   - the spectral envelope keeps moving (formants, vowels against fricatives);
//   - a second periodicity in the same frame, unrelated to the first, is tracked too: a voice
//     that glides over a melody holding its notes;
//   - a small frame network reads a coarse log spectrum (mel bands of the telephone band, each
//     against its own slow running mean, so that level and channel colour drop out) and the
//     periodicity of about 300 ms of frames around each frame, and gives each frame a speech
//     posterior; the window is described by how those posteriors lie.
// A window is also set against the stream's recent past: music that plays under a voice is
// usually there before, between and after its sentences, so what marks the voice is how the
// window stands out from the stream's background. Frame by frame, each band's level is set
// against a low percentile of that band over the last seconds: what a voice adds over the music,
// how it comes and goes at syllable rate and whether the bands rise together. Window by window,
// each of a set of cues keeps a slow floor (it
// falls at once to a lower value and rises over several seconds), so the pauses of a talker pull
// it down to the background and a long sentence cannot lift it far; the window's cues over their
// floors, the previous window's cues and the window's level and spectral shape against the
// stream's go to the networks too. The first window of a stream has no past: its context is
// neutral (the window against itself). Signal tones (ringing, beeps, dialled digits) come and go
// like syllables but are one or two steady partials: the share of the band's power they hold is a
// cue too. A tremolo, a swelling or a cadence of notes repeats its envelope at a steady period,
// where syllables come at none: how steadily the envelope repeats is a cue as well. What no voice
// does rules a window out whatever the networks make of it (`plausibility`), and so does a window
// whose cues, taken together, lie further from those of speech than nearly any speech window's
// (`likeness`): a sound unlike every voice the networks were fitted on is not called speech,
// however its cues look one by one.
// Instruments play on a tuning: the notes they hold stand whole semitones apart, where a talker's
// held pitches fall anywhere between. The notes held over the stream's last seconds (a pitch held
// for 50 ms, or swung about its middle as a vibrato holds it) are kept, and how nearly their steps
// are whole semitones is a cue, with the share of the window's voiced frames on that tuning.
// A few small networks fitted on labelled speech, music, singing, percussion, tones and noise turn
// these into the confidence: 0 for silence, otherwise a probability-like figure for which 0.5
// is the natural threshold.
class SpeechClassifier final {
public:
    // A window is silence, with confidence 0, when its loudest frame is quieter than `kSilenceDB`
    // (dBFS, 16-bit audio's own noise) or lies more than `kNoiseFloorDB` under the stream's recent
    // loudest frame: what a stream plays that far under itself is its noise floor, however loud it
    // is set, so a quiet talker in a quiet stream is heard as a loud one in a loud stream.
    static constexpr double kSilenceDB = -100, kNoiseFloorDB = 70;
    static constexpr std::size_t kTracked = 16;  // cues set against their slow floor, see `Features::overFloor`
    static constexpr std::size_t kRecalled = 8;  // cues of the window before, see `Features::before`
    static constexpr std::size_t kInputs = 34 + 3 + 5 + kTracked + kRecalled + 4 + 2 + 2 + 2;  // the network's inputs, see `Features::inputs`
    static constexpr std::size_t kHidden = 24;  // its hidden units
    static constexpr std::size_t kNetworks = 5;  // networks fitted from different starts, averaged

    // The frame network: per frame `kFrameFeatures` values (the mel bands, the same bands of what
    // stands over the background, then the periodicity, the second periodicity and how far the
    // pitch moved from the frame before), read at `2 * kFrameContext + 1` frames `kFrameStride` apart centred
    // on the judged frame, two tanh layers and a logistic output. A frame is judged once the
    // frames `kFrameDelay` after it are in. `kFrameNetworks` of them are averaged: the sounds
    // were dealt into two halves once for every two networks, each deal another way, and each
    // network was fitted on one half of one deal, so that on a sound none of them has heard the
    // mean is less one network's guess.
    static constexpr std::size_t kFrameNetworks = 2;
    static constexpr std::size_t kFrameBands = 20;
    static constexpr std::size_t kFrameFeatures = 2 * kFrameBands + 3;
    static constexpr std::size_t kFrameContext = 5, kFrameStride = 3;
    static constexpr std::size_t kFrameDelay = kFrameContext * kFrameStride;
    static constexpr std::size_t kFrameInputs = (2 * kFrameContext + 1) * kFrameFeatures;
    static constexpr std::size_t kFrameHidden = 48, kFrameHidden2 = 24;

    // The frame networks' weights, each first layer held input by input (as `judgeFrame` reads it).
    struct FrameModel {
        std::array<float, kFrameFeatures> mean{}, scale{};  // standardisation of each frame value
        std::array<std::vector<float>, kFrameNetworks> weights1;  // [input * kFrameHidden + unit]
        std::array<std::array<float, kFrameHidden>, kFrameNetworks> bias1{};
        std::array<std::vector<float>, kFrameNetworks> weights2;  // [unit * kFrameHidden + input]
        std::array<std::array<float, kFrameHidden2>, kFrameNetworks> bias2{}, weights3{};
        std::array<float, kFrameNetworks> bias3{};
    };
    // The frame networks built in (fitted by tools/speech-eval).
    static const FrameModel& builtInFrameModel();

    struct Features {
        double levelDB = -200;          // loudest frame of the window, dBFS
        bool silent = true;             // silence (see `kSilenceDB`): neither judged nor set against the past
        double activeFraction = 0;      // frames within 30 dB of the loudest
        double voicedFraction = 0;      // frames that are active and periodic
        double periodicity = 0;         // mean periodicity of the active frames
        double stronglyVoiced = 0;      // active frames that are clearly periodic
        double modulation = 0;          // 2-8 Hz modulation depth of the band's envelope
        double levelModulation = 0;     // 2-8 Hz modulation of the level in dB
        double levelRange = 0;          // spread of the frame levels, dB (90th - 10th percentile)
        double voicedRuns = 0;          // mean length of the voiced stretches, in frames
        double longestRun = 0;          // longest voiced stretch, share of the window
        double longRuns = 0;            // voiced frames in stretches of 300 ms or more
        double voicingChanges = 0;      // voiced/unvoiced transitions per second
        double pitchGlide = 0;          // of consecutive voiced frames: pitch moved a little
        double pitchSteady = 0;         // of consecutive voiced frames: pitch held
        double gliding = 0;             // consecutive voiced frames whose pitch moved a little, per second
        double pitchSpread = 0;         // spread of the pitch over the voiced frames, semitones
        double vibrato = 0;             // regular 4-8 Hz swing of the pitch in long stretches
        double pitchFalling = 0;        // of the gliding pairs: pitch fell
        double pitchReversals = 0;      // changes of the pitch's direction per voiced second
        double flux = 0;                // mean change of the log spectrum's shape between frames, dB
        double flatness = 0;            // mean spectral flatness of the voiced frames
        double tiltSpread = 0;          // spread of the spectral tilt over the active frames, dB
        double tilt = 0;                // mean tilt (upper half against lower half of the band), dB
        double syllables = 0;           // level peaks per second
        double struck = 0;              // voiced stretches that start at their loudest (struck, then decaying)
        double rawFlatness = 0;         // mean flatness of the active frames before the background is taken out
        double decayRuns = 0;           // typical length of the runs of frames whose level falls
        double sharpOnsets = 0;         // of the onsets: those that reach their level within one frame
        double foreground = 0;          // mean level of the active frames over the background, against their whole level, dB
        // A second periodicity in the same frame whose period is no multiple of the first: a voice
        // over an instrument, or the other way round.
        double secondPeriodicity = 0;   // its mean strength over the active frames
        double secondGliding = 0;       // frames whose second pitch moved a little from a pitch of the frame before, per second
        double secondSteady = 0;        // of frames with a second pitch after one with one: it held
        double eitherGliding = 0;       // frames where either pitch moved a little from a pitch of the frame before, per second
        double bandModulation = 0;      // 2-8 Hz modulation of the level in dB, mean of the three bands where it is deepest
        double bandModulationSpread = 0;  // the deepest band's modulation against the mean of all bands
        // The frame network's speech posteriors over the window (delayed by `kFrameDelay` frames).
        double frameSpeech = 0;         // their mean
        double frameSpeechShare = 0;    // frames judged speech (posterior over 0.5)
        double frameSpeechHigh = 0;     // their 90th percentile
        double frameSpeechLow = 0;      // their 25th percentile
        // Signal tones: one or two steady partials hold nearly all of the band's power.
        double tonal = 0;               // mean share of the two strongest partials over the active frames
        double tonalFrames = 0;         // active frames where they hold more than 85 % of it
        // A tremolo, an arpeggio or a cadence of tones repeats its envelope at a steady period;
        // a talker's syllables come at none.
        double envelopeRegularity = 0;  // highest correlation of the level's slope with itself 60-400 ms later
        double excessRegularity = 0;    // the same for the excess over the background
        // The notes held over the stream's last seconds, as an instrument plays them on a tuning.
        double onTuning = 0;            // how nearly their steps are whole semitones: mean cosine of the steps over 70 cents, 1 on a tuning
        double voicedOnTuning = 0;      // the window's voiced frames within 15 cents of that tuning, as a share, times `onTuning` (0 when under 0)
        // Each band's level against a slow background level of that band (a low percentile of the
        // stream's last seconds): what a voice adds over music that keeps playing.
        double excess = 0;              // mean excess of the active frames over the background, dB (mean over the bands, positive part)
        double excessModulation = 0;    // 2-8 Hz modulation of the frames' excess, dB
        double comodulation = 0;        // correlation of the bands' excess with their mean: syllables raise the bands together
        double excessBroad = 0;         // frames where a third of the bands stand 6 dB over their background
        double excessBandModulation = 0;  // 2-8 Hz modulation of the excess band by band, mean of the three deepest bands, dB
        // Against the stream's past, set by the classifier as it goes (0 for the first sounding
        // window of a stream, and for silence).
        double history = 0;             // sounding windows heard before this one, up to 10, as a share of 10
        double levelOverFloor = 0;      // mean level of the active frames over the stream's slow level floor, dB
        double shapeChange = 0;         // band profile against the stream's slow mean profile, dB (rms over the bands)
        // Over their slow floors, each turned so that a voice raises it: level, band and envelope
        // modulation, either/first/second pitch gliding, voicing changes, syllables, flux, tilt
        // spread, level range, excess modulation, comodulation; pitch held, second pitch held and
        // long runs (negated).
        std::array<double, kTracked> overFloor{};
        // The window before (half of it is this one's): level and band modulation, either pitch
        // gliding, voicing changes, pitch held, flux, excess modulation, comodulation. For the
        // first window, this window's own.
        std::array<double, kRecalled> before{};

        // The network's view of the window.
        std::array<double, kInputs> inputs() const;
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

    // Where the network's inputs lie for speech: each input is turned into a normal score through
    // speech's own quantiles of it (so that every cue weighs alike whatever its scale and shape),
    // and a window stands as far from speech as the Mahalanobis distance of those scores from
    // speech's mean, under their covariance. Fitted by tools/speech-eval on the speech windows
    // the networks were fitted on. Speech lies in two regions, one fitted on clean speech and one on
    // speech over a background: a window is as like speech as it is like the nearer of them.
    static constexpr std::size_t kRegionKnots = 33;
    static constexpr std::size_t kRegionCount = 2;
    struct SpeechRegion {
        std::array<std::array<double, kRegionKnots>, kInputs> knots{};  // speech's quantiles of each input, rising
        std::array<double, kRegionKnots> scores{};  // the normal score of each knot's probability
        std::array<double, kInputs> mean{};         // of the scores
        std::array<double, kInputs * kInputs> precision{};  // the inverse of their covariance, row by row
        double near = 0, far = 0;  // the likeness is 1 up to the distance `near` and 0 from `far`; none when far <= near
    };
    using SpeechRegions = std::array<SpeechRegion, kRegionCount>;
    static const SpeechRegions& builtInRegions();
    // Each input's normal score in `region`, less speech's mean score.
    static std::array<double, kInputs> regionScores(const std::array<double, kInputs>& inputs, const SpeechRegion& region);
    // The squared distance of a window's inputs from speech, in `region`.
    static double distanceFromSpeech(const std::array<double, kInputs>& inputs, const SpeechRegion& region);
    // 1 for a window that lies where speech does, falling to 0 for one that lies further out than
    // nearly any speech window: a factor of the confidence, as `plausibility` is. Of several
    // regions the highest likeness counts; a region without a ramp (far <= near) counts nowhere,
    // and where none has one the likeness is 1.
    static double likeness(const Features& features, const SpeechRegion& region);
    static double likeness(const Features& features, const SpeechRegions& regions);

    static double confidence(const Features& features);
    // What no voice does, whatever the networks make of it, as a factor of the confidence (1:
    // nothing against speech, 0: not speech): an envelope that repeats at a steady period
    // (tremolo, swelling noise, a cadence of notes or tones), and one or two steady partials that
    // hold most of the power with their pitches held (dialled digits, signal tones), nearly all of
    // the power in one or two partials (a sine, a struck bar), a spectral balance that swings by
    // tens of dB (a sweep), bursts out of silence without one voiced frame (claps, knocks), and
    // voicing held through the second (a sung or played line).
    static double plausibility(const Features& features);

    // Appends every frame's `kFrameFeatures` values to `sink` as they are made (nullptr: none);
    // what the frame network is fitted on.
    void recordFrames(std::vector<float>* sink) { frameSink_ = sink; }
    // Only the frame networks of `mask` (bit e: network e) judge the frames, averaged (0, the
    // default: all of them); a window network is fitted on the judgement of the frame networks
    // that have not heard the sound.
    void useFrameNetworks(std::uint32_t mask) { frameNetworks_ = mask; }
    // Frames are judged by `model` (which must outlive the classifier) instead of the built-in
    // networks: the evaluation judges a family by frame networks fitted without it.
    void useFrameModel(const FrameModel& model) { frameModel_ = &model; }

    double sampleRate() const { return rate_; }

private:
    static constexpr std::size_t kBands = 12;
    struct Frame {
        double energy = 0;       // mean square of the whole frame
        double voiceEnergy = 0;  // power between 300 Hz and 3.4 kHz
        double periodicity = 0;
        double pitch = 0;        // Hz, 0 when not periodic
        double periodicity2 = 0;  // the strongest periodicity unrelated to the first
        double pitch2 = 0;        // its pitch, Hz, 0 when none
        double flatness = 1;
        double tilt = 0;         // dB, 1.5 - 3.4 kHz against 300 Hz - 1.5 kHz
        double rawEnergy = 0;    // band power before the background is taken out
        double rawFlatness = 1;
        double tonal = 0;        // share of the band's power in its two strongest partials
        std::array<float, kBands> bands{};  // log energies, dB
        std::array<float, kBands> excess{};  // band levels before the floor is taken out, over their slow background, dB
    };

    void pushResampled(float sample);
    void trackNotes(bool voiced, double semitones);  // the frame's pitch, semitones over 100 Hz
    void addNote(double semitones, std::size_t frames);
    // `windowPitches`: the window's voiced frames' pitches, semitones over 100 Hz.
    void measureTuning(Features& features, const std::vector<double>& windowPitches);
    void setAgainstPast(Features& features);
    void analyseFrame();
    void transform();
    void judgeFrame();
    Features judge();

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
    std::vector<double> smoothed_, floor_;  // per bin: smoothed power and the background's floor
    std::array<double, kBands> bandBackground_{};  // per band: a low percentile of the level, dB
    double reference_ = 0;  // the stream's recent loudest frame, dBFS: every frame is measured as if it stood at a set level
    std::vector<double> lagScratch_, levels_, sorted_, pitches_;  // window scratch
    std::vector<char> active_, voiced_;
    // The frame network's state.
    static constexpr std::size_t kFrameRing = 64;  // > 2 * kFrameDelay
    std::vector<std::pair<std::size_t, std::size_t>> melBins_;
    std::array<float, kFrameBands> bandMean_{};              // slow running mean of each mel band's level
    std::vector<std::array<float, kFrameFeatures>> frameFeatures_;  // ring of the last frames' values
    std::vector<float> posteriors_;                          // ring, by frame, as `frames_`
    std::array<float, kFrameInputs> frameInput_{};
    std::vector<float>* frameSink_ = nullptr;
    std::uint32_t frameNetworks_ = 0;
    const FrameModel* frameModel_;
    std::vector<double> excessMean_;  // window scratch: each frame's excess, mean over the bands
    std::vector<double> envelope_;    // window scratch: an envelope whose regularity is measured
    // The stream's past, for `setAgainstPast`; `judge` leaves the window's mean level and band
    // profile here.
    double windowLevel_ = 0;
    std::array<double, kBands> windowProfile_{};
    std::size_t heard_ = 0;  // sounding windows so far
    double levelFloor_ = 0;
    std::array<double, kBands> meanProfile_{};
    std::array<double, kTracked> floors_{};
    std::array<double, kRecalled> recalled_{};
    // Held notes, for `onTuning`: the pitches (semitones over 100 Hz) of the voiced run in
    // progress whose steps stay under 10 cents, of the one whose steps stay under 40 cents (a
    // vibrato), and the last notes with the frame they ended at.
    static constexpr std::size_t kHeldRun = 100, kSwungRun = 300, kNotes = 64;
    std::array<double, kHeldRun> heldRun_{};
    std::array<double, kSwungRun> swungRun_{};
    std::size_t heldLength_ = 0, swungLength_ = 0;
    double lastPitch_ = 0;  // semitones, of the frame before when it was voiced
    bool lastVoiced_ = false;
    struct Note {
        std::size_t frame = 0;  // where it ended
        double semitones = 0;
        double frames = 0;      // how long it was held
    };
    std::array<Note, kNotes> notes_{};  // a ring
    std::size_t noteCount_ = 0;  // notes so far
};

}  // namespace tonlark
