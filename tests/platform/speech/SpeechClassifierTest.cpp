/*
 * Measures how often SpeechClassifier calls one-second windows speech, on voice fixtures,
 * synthesised sounds and mixtures of the two, and checks its scoring functions on hand-made
 * inputs. Most stream tests go through classify, which feeds a new classifier block by block, and
 * measure, which reduces the windows to counts and a range of confidences. Other tests drive a
 * classifier directly to check window positions and what reset clears, since a classifier carries
 * state along its stream. The printed tables are for the reader; only the assertions decide.
 */
#include "platform/speech/SpeechClassifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/speech/Signals.h"
#include "platform/speech/Sounds.h"

namespace tonlark {
namespace {

// The rate of the synthesised signals unless a test says otherwise. Tests that mix or cut a
// fixture at this rate take the fixture to have it too, while the others pass the fixture's own
// rate along.
constexpr double kRate = 48'000;

// Builds a new classifier on each call, so nothing learned from one signal reaches the next.
// Windows come back in stream order, and a signal too short for a window gives an empty result.
std::vector<SpeechClassifier::Window> classify(const std::vector<float>& samples, double rate) {
    SpeechClassifier classifier(rate);
    std::vector<SpeechClassifier::Window> windows;
    // Blocks of 100 ms, as the model drains the analysis ring every tick.
    const auto block = static_cast<std::size_t>(rate / 10);
    for (std::size_t at = 0; at < samples.size(); at += block) {
        classifier.append(samples.data() + at, std::min(block, samples.size() - at),
                          [&](const SpeechClassifier::Window& w) { windows.push_back(w); });
    }
    return windows;
}

test::Sound fixture(const std::string& name) {
    auto sound = test::readWav(std::string(TONLARK_BINARY_DIR) + "/tests/platform/speech/fixtures/" + name + ".wav");
    // A missing fixture is recorded as a failure, but the empty sound is still returned: gtest's
    // ASSERT macros return without a value and so cannot be used in a function that returns one.
    EXPECT_FALSE(sound.samples.empty()) << name << " (made by make_fixtures.sh at build time)";
    return sound;
}

struct Figures {
    std::size_t windows = 0, speech = 0;
    // `lowest` starts at 1 and `highest` at 0, the opposite ends of the confidence scale, so the
    // first window replaces both. With no windows they keep these values.
    double mean = 0, lowest = 1, highest = 0;
};

Figures measure(const std::vector<float>& samples, double rate) {
    Figures f;
    for (const auto& w : classify(samples, rate)) {
        ++f.windows;
        // Adds 1 for a window at or above 0.5 and 0 otherwise. A confidence of exactly 0.5 counts
        // as speech, so a signal with no speech windows has its highest confidence below 0.5.
        f.speech += w.confidence >= 0.5;
        f.mean += w.confidence;
        f.lowest = std::min(f.lowest, w.confidence);
        f.highest = std::max(f.highest, w.confidence);
    }
    if (f.windows) f.mean /= double(f.windows);
    return f;
}

void print(const std::string& name, const Figures& f) {
    std::printf("  %-28s %3zu/%3zu windows speech (%5.1f %%), confidence mean %.2f, range %.2f ... %.2f\n",
                name.c_str(), f.speech, f.windows, 100.0 * double(f.speech) / double(std::max<std::size_t>(f.windows, 1)),
                f.mean, f.lowest, f.highest);
}

// `rate` comes last and has a default, so a list can leave it out and name it only for a signal
// made at another rate.
struct Signal {
    std::string name;
    std::vector<float> samples;
    double rate = kRate;
};

// The test demands that none of these signals has a single window called speech. The two quiet
// entries differ in kind: one is exact zeros, while the other is noise with a level of 3e-5, about
// -90 dB, so there is something to analyse but hardly any sound.
std::vector<Signal> nonSpeech() {
    using namespace test;
    return {
        {"chords", chords(kRate, 6)},
        {"melody", melody(kRate, 6)},
        {"melody with vibrato", melody(kRate, 6, 0.5)},
        {"song (chords, melody, drums)", mix(mix(chords(kRate, 6), melody(kRate, 6)), drums(kRate, 6))},
        {"drums", drums(kRate, 6)},
        {"chords and drums", mix(chords(kRate, 8), drums(kRate, 8))},
        {"tone 440 Hz", tone(kRate, 5, 440)},
        {"tone 1 kHz", tone(kRate, 5, 1000)},
        {"beeps 4 per second", beeps(kRate, 5, 1000, 0.15, 0.1)},
        {"sweep 100 Hz-4 kHz", sweep(kRate, 5, 100, 4000)},
        {"white noise", whiteNoise(kRate, 5)},
        {"pink noise", pinkNoise(kRate, 5)},
        {"pink noise swelling at 4 Hz", modulatedNoise(kRate, 5, 4)},
        {"silence", std::vector<float>(static_cast<std::size_t>(kRate * 3))},
        {"near silence (-90 dB noise)", whiteNoise(kRate, 3, 3e-5)},
    };
}

// Signals the cues were not tuned on.
std::vector<Signal> heldOutNonSpeech() {
    using namespace test;
    std::vector<Signal> out;
    {
        std::vector<float> piano(static_cast<std::size_t>(kRate * 10));
        const int tune[] = {0, 4, 7, 11, 12, 7, 4, 2, 5, 9, 12, 9};
        // Notes follow each other without a gap, three a second, and the twelve-note tune repeats
        // through n % 12. The onsets are as regular as quick syllables, which makes this a harder
        // case than a held tone.
        for (int n = 0; n * 0.33 < 10; ++n) addNote(piano, kRate, n * 0.33, 0.33, noteHz(tune[n % 12] - 5), 0.5, 12);
        out.push_back({"piano notes, 3 per second", piano});
    }
    {
        std::vector<float> organ(static_cast<std::size_t>(kRate * 10));
        for (int bar = 0; bar < 5; ++bar) {
            for (int note : {-9, -5, -2, 3}) {
                // Twenty notes of 0.1 s laid end to end fill each 2 s bar, and every second bar is
                // five semitones higher. The result is a held chord struck again ten times a
                // second.
                for (int k = 0; k < 20; ++k) addNote(organ, kRate, bar * 2 + k * 0.1, 0.1, noteHz(note + (bar % 2) * 5), 0.15, 5);
            }
        }
        out.push_back({"held organ chords", organ});
    }
    {
        std::vector<float> bass(static_cast<std::size_t>(44'100 * 10));
        // The rate given here must match the one stored with the signal below, because measure
        // builds the classifier for that rate.
        for (int n = 0; n * 0.375 < 10; ++n) addNote(bass, 44'100, n * 0.375, 0.3, noteHz(-24 + (n % 3) * 5), 0.6, 10);
        out.push_back({"bass and drums at 44.1 kHz", mix(bass, drums(44'100, 10, 17)), 44'100});
    }
    return out;
}

TEST(SpeechClassifier, SeparatesSpeechFromMusicTonesNoiseAndSilence) {
    std::printf("Speech fixtures (synthesised speech):\n");
    for (const char* name : {"speech-us-male-150", "speech-gb-female-120", "speech-us-fast-230", "speech-de-180",
                             "speech-gb-female-high-175"}) {
        const auto sound = fixture(name);
        const Figures f = measure(sound.samples, sound.rate);
        print(name, f);
        // The bar is a share of the windows rather than all of them, since a window may fall on a
        // pause in the talk.
        EXPECT_GE(double(f.speech), 0.9 * double(f.windows)) << name;
    }
    std::printf("Other sounds:\n");
    for (const auto& s : nonSpeech()) {
        const Figures f = measure(s.samples, s.rate);
        print(s.name, f);
        EXPECT_EQ(f.speech, 0u) << s.name;
        EXPECT_LT(f.highest, 0.5) << s.name;
    }
}

TEST(SpeechClassifier, HoldsUpOnSoundsItWasNotTunedOn) {
    std::printf("Held-out speech:\n");
    for (const char* name : {"heldout-fr-200", "heldout-us-female-140", "heldout-gb-male-44k", "heldout-us-16k"}) {
        const auto sound = fixture(name);
        const Figures f = measure(sound.samples, sound.rate);
        print(name, f);
        // The bar is lower than the 0.9 asked of the voices in the test above.
        EXPECT_GE(double(f.speech), 0.8 * double(f.windows)) << name;
    }
    std::printf("Held-out speech in other sound:\n");
    const auto voice = fixture("speech-us-male-150");
    {
        const auto song = test::mix(test::mix(test::chords(kRate, 30), test::melody(kRate, 30)), test::drums(kRate, 30));
        double speech = 0, music = 0;
        for (std::size_t i = 0; i < voice.samples.size() && i < song.size(); ++i) {
            speech += double(voice.samples[i]) * voice.samples[i];
            // 0.0625 is the square of 0.25, the gain given to mix for the song below, so the
            // printed ratio describes the mixture that is measured. Change the two together.
            music += 0.0625 * song[i] * song[i];
        }
        const Figures f = measure(test::mix(voice.samples, song, 0.25f), kRate);
        print("speech over music, " + std::to_string(std::lround(10 * std::log10(speech / music))) + " dB above it", f);
        EXPECT_GE(double(f.speech), 0.7 * double(f.windows));
    }
    {
        const Figures f = measure(test::mix(voice.samples, test::pinkNoise(kRate, 30), 0.3f / 2.2f), kRate);
        print("speech in pink noise, 10 dB SNR", f);
        EXPECT_GE(double(f.speech), 0.7 * double(f.windows));
    }
    {
        auto quiet = voice.samples;
        for (float& v : quiet) v *= 0.03f;  // -30 dB
        const Figures f = measure(quiet, kRate);
        print("speech at -30 dB", f);
        EXPECT_GE(double(f.speech), 0.9 * double(f.windows));
    }
    std::printf("Held-out other sounds:\n");
    for (const auto& s : heldOutNonSpeech()) {
        const Figures f = measure(s.samples, s.rate);
        print(s.name, f);
        // Up to a tenth of the windows may be called speech here, where the first list allows
        // none.
        EXPECT_LE(double(f.speech), 0.1 * double(f.windows)) << s.name;
    }
}

// A quiet talker is found as a loud one, and quiet music is as little speech as loud music: the
// level of a stream makes no difference from 0 down to -60 dBFS peak.
TEST(SpeechClassifier, JudgesQuietAndLoudStreamsAlike) {
    const auto voice = fixture("speech-gb-female-120");
    const auto music = test::mix(test::mix(test::chords(kRate, 12), test::melody(kRate, 12, 0.5)), test::drums(kRate, 12));
    // Scales a copy so that its largest absolute sample sits at `peakDB`: -60 dB gives 0.001. At
    // least one sample must be non-zero, since the gain divides by the peak. Everything in the
    // signal moves by the same factor, so level differences within it are kept.
    auto atPeak = [](std::vector<float> s, double peakDB) {
        float top = 0;
        for (float v : s) top = std::max(top, std::fabs(v));
        const auto gain = static_cast<float>(std::pow(10.0, peakDB / 20) / top);
        for (float& v : s) v *= gain;
        return s;
    };
    for (double peak : {0.0, -30.0, -50.0, -60.0}) {
        const std::string level = std::to_string(std::lround(peak)) + " dBFS peak";
        const Figures speech = measure(atPeak(voice.samples, peak), voice.rate);
        print("speech at " + level, speech);
        EXPECT_GE(double(speech.speech), 0.9 * double(speech.windows)) << level;
        const Figures other = measure(atPeak(music, peak), kRate);
        print("music at " + level, other);
        EXPECT_EQ(other.speech, 0u) << level;
    }
    // A talker who drops 20 dB halfway, in a stream whose peak is -60 dBFS: the quiet half lies
    // near -80 dBFS and is still found.
    auto dropping = voice.samples;
    for (std::size_t i = dropping.size() / 2; i < dropping.size(); ++i) dropping[i] *= 0.1f;
    for (double peak : {0.0, -60.0}) {
        const std::string level = "dropping 20 dB from " + std::to_string(std::lround(peak)) + " dBFS peak";
        const Figures speech = measure(atPeak(dropping, peak), voice.rate);
        print("speech " + level, speech);
        EXPECT_GE(double(speech.speech), 0.9 * double(speech.windows)) << level;
    }
    // The stream's own noise floor, nearly 80 dB under its talk, is silence however loud the
    // stream is set.
    auto hissing = atPeak(voice.samples, 0);
    // Taken before the noise is appended, so this is the frame where the talk ends and the noise
    // begins.
    const auto talk = static_cast<std::int64_t>(hissing.size());
    const auto hiss = test::whiteNoise(voice.rate, 3, 4.5e-5, 7);  // -87 dBFS
    hissing.insert(hissing.end(), hiss.begin(), hiss.end());
    // Talk and noise are scaled together. In the second pass the noise sinks to about -107 dBFS,
    // but its distance from the talk stays the same, and so must the verdict.
    for (double peak : {0.0, -20.0}) {
        std::size_t after = 0;
        for (const auto& w : classify(atPeak(hissing, peak), voice.rate)) {
            // A window that starts before this frame still holds some talk and says nothing about
            // the noise floor.
            if (w.startFrame < talk) continue;
            ++after;
            EXPECT_TRUE(w.features.silent) << peak << " dBFS peak, window at " << w.startFrame;
            EXPECT_EQ(w.confidence, 0.0);
        }
        // Makes sure the loop really checked something. Windows start every half second, so at
        // least four of them fit wholly into the 3 s of noise wherever the talk ends.
        EXPECT_GE(after, 3u);
    }
}

// What a call puts around a voice: the telephone band, a room, music and noise; and the sounds
// that come close to speech without being speech.
TEST(SpeechClassifier, HoldsOnCallSoundsAndRejectsSingingAndStruckDrums) {
    constexpr double rate = 16'000;
    // Brings a fixture to 16 kHz by linear interpolation between the two nearest samples. Output
    // sample 1 of a 48 kHz source reads source index 3, and a source already at 16 kHz passes
    // almost unchanged. The loop ends while samples[i + 1] still exists, and a source of fewer
    // than two samples gives nothing.
    auto at16k = [](const test::Sound& s) {
        std::vector<float> out;
        for (double t = 0; t * s.rate + 1 < double(s.samples.size()); t += 1 / rate) {
            const auto i = static_cast<std::size_t>(t * s.rate);
            const double f = t * s.rate - double(i);
            out.push_back(static_cast<float>(s.samples[i] * (1 - f) + s.samples[i + 1] * f));
        }
        return out;
    };
    const auto voice = at16k(fixture("heldout-us-16k"));
    const auto other = at16k(fixture("heldout-fr-200"));
    // `background` under the speech, `belowDB` quieter than it.
    auto under = [](std::vector<float> speech, const std::vector<float>& background, double belowDB) {
        double s = 0, b = 0;
        for (std::size_t i = 0; i < speech.size(); ++i) {
            s += double(speech[i]) * speech[i];
            b += double(background[i % background.size()]) * background[i % background.size()];
        }
        // The square root makes both energies equal, and the power of ten then lowers the
        // background: 6 dB is a factor of about 0.5, and 0 dB leaves the two equal.
        const auto gain = static_cast<float>(std::sqrt(s / b) * std::pow(10.0, -belowDB / 20));
        for (std::size_t i = 0; i < speech.size(); ++i) speech[i] += gain * background[i % background.size()];
        return speech;
    };
    const auto song = test::mix(test::mix(test::chords(rate, 40), test::melody(rate, 40, 0.2)), test::drums(rate, 40, 8));
    // Voices set `least` and leave `most` at 1, while other sounds set `most` and leave `least` at
    // 0, so one pair of checks serves both kinds.
    struct Case {
        std::string name;
        std::vector<float> samples;
        double least, most;  // share of windows called speech
    } cases[] = {
        {"telephone band", sounds::telephone(voice, rate), 0.9, 1},
        {"telephone band, other voice", sounds::telephone(other, rate), 0.9, 1},
        {"telephone band in a room", sounds::reverb(sounds::telephone(voice, rate), rate, 0.3), 0.75, 1},
        {"pink noise at equal level", under(voice, sounds::pink(rate, 37, 3), 0), 0.75, 1},
        {"music 6 dB below", under(voice, song, 6), 0.75, 1},
        {"music at equal level", under(voice, song, 0), 0.75, 1},
        {"music at equal level, telephone band", sounds::telephone(under(other, song, 0), rate), 0.75, 1},
        {"singing with vibrato", sounds::singing(rate, 20, 7, 294, 0.6, 0.5), 0, 0.1},
        {"singing, low and slow", sounds::singing(rate, 20, 8, 131, 0.4, 0.8), 0, 0.1},
        {"toms gliding down", sounds::toms(rate, 20, 9), 0, 0.1},
        {"hand claps", sounds::claps(rate, 15, 10, 3, 0.2), 0, 0.01},
        {"applause", sounds::claps(rate, 15, 11, 30, 0.9), 0, 0.01},
        {"dialled digits", sounds::dtmf(rate, 15, 12), 0, 0.01},
        {"ringback tone", sounds::tones(rate, 15, {440, 480}, 2, 4), 0, 0.01},
        {"mains hum", sounds::hum(rate, 15, 50, 13), 0, 0.01},
    };
    for (const auto& c : cases) {
        const Figures f = measure(c.samples, rate);
        print(c.name, f);
        EXPECT_GE(double(f.speech), c.least * double(f.windows)) << c.name;
        EXPECT_LE(double(f.speech), c.most * double(f.windows)) << c.name;
    }
}

// Whatever the networks make of a window, some things no voice does: an envelope that repeats at
// a steady period, two partials held at their pitches, nearly all the power in one or two
// partials, a spectral balance that swings by tens of dB, bursts out of silence none of them voiced.
TEST(SpeechClassifier, RulesOutWhatNoVoiceDoes) {
    using Features = SpeechClassifier::Features;
    // Each case starts from a copy of this baseline and changes only the fields it names, so a
    // drop to 0 is owed to those fields alone.
    Features voice;  // a second of speech as the classifier measures it
    voice.levelDB = -20;
    voice.envelopeRegularity = 0.35;
    voice.tonal = 0.57;
    voice.tonalFrames = 0.05;
    voice.pitchSteady = 0.3;
    voice.secondSteady = 0.2;
    voice.voicedFraction = 0.5;
    voice.excess = 7;
    voice.tiltSpread = 6.5;
    voice.periodicity = 0.33;
    // Several cases come in pairs that show which cues must act together. tonalFrames at 0.8 with
    // secondSteady at 0.9 is still a voice, but not once pitchSteady rises to 0.95 and tonal to
    // 0.86 as well. No voicing with an excess of 10 is allowed, with 40 it is not, and a
    // voicedFraction of 0.05 is enough to allow it again.
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(Features&);
        double plausibility;
    } cases[] = {
        {"a second of speech", [](Features&) {}, 1},
        {"a fairly even cadence of syllables", [](Features& f) { f.envelopeRegularity = 0.75; }, 1},
        {"an envelope that repeats (tremolo, swelling noise)", [](Features& f) { f.envelopeRegularity = 0.97; }, 0},
        {"two strong partials whose pitch moves (a high voice)", [](Features& f) { f.tonalFrames = 0.8, f.secondSteady = 0.9; }, 1},
        {"two partials held (dialled digits)",
         [](Features& f) { f.tonalFrames = 0.8, f.tonal = 0.86, f.pitchSteady = 0.95, f.secondSteady = 0.9; }, 0},
        {"nearly all the power in one partial (a sine, a bar)", [](Features& f) { f.tonal = 0.97, f.tonalFrames = 1; }, 0},
        {"a balance that swings by tens of dB (a sweep)", [](Features& f) { f.tiltSpread = 45; }, 0},
        {"bursts out of silence, none voiced (claps)", [](Features& f) { f.voicedFraction = 0, f.excess = 40; }, 0},
        {"a voiced frame among bursts out of silence", [](Features& f) { f.voicedFraction = 0.05, f.excess = 40; }, 1},
        {"unvoiced over a steady background (a whisper in noise)", [](Features& f) { f.voicedFraction = 0, f.excess = 10; }, 1},
        {"words voiced nearly throughout", [](Features& f) { f.periodicity = 0.58, f.voicedRuns = 46; }, 1},
        {"voicing held through the second (a sung line)", [](Features& f) { f.periodicity = 0.75; }, 0},
    };
    for (const auto& c : cases) {
        Features f = voice;
        c.change(f);
        // The cases expect exactly 0 or 1, so they must stay well clear of any value the function
        // would judge as in between.
        EXPECT_DOUBLE_EQ(SpeechClassifier::plausibility(f), c.plausibility) << c.name;
        if (c.plausibility == 0) {
            // An implausible window must score exactly zero, however speech-like the rest of its
            // cues are.
            EXPECT_EQ(SpeechClassifier::confidence(f), 0.0) << c.name;
        }
    }

    // And sounds of that kind, at rates and speeds the networks were not fitted on.
    using namespace test;
    std::vector<float> organ(static_cast<std::size_t>(kRate * 10));
    for (int bar = 0; bar < 5; ++bar) {
        // Here each chord is one unbroken 2 s note per voice, so the tremolo added below is what
        // makes the envelope repeat.
        for (int note : {-9, -5, -2, 3}) addNote(organ, kRate, bar * 2, 2, noteHz(note + (bar % 2) * 5), 0.2, 6);
    }
    // The gain swings between 0.2 and 1.0, 6.5 times a second.
    for (std::size_t i = 0; i < organ.size(); ++i) organ[i] *= static_cast<float>(0.6 + 0.4 * std::sin(kTau * 6.5 * double(i) / kRate));
    const Signal signals[] = {
        {"organ chords with a 6.5 Hz tremolo", organ},
        {"pink noise swelling at 3 Hz", sounds::swelling(kRate, 10, 3, 21)},
        {"dialled digits at 48 kHz", sounds::dtmf(kRate, 10, 22)},
    };
    for (const auto& s : signals) {
        const Figures f = measure(s.samples, s.rate);
        print(s.name, f);
        EXPECT_EQ(f.speech, 0u) << s.name;
    }
}

// A window whose cues lie further from speech's than nearly any speech window's is not speech,
// however each cue looks alone: each cue is placed among speech's own quantiles of it, and the
// distance is taken over all of them together.
TEST(SpeechClassifier, RulesOutWindowsUnlikeAnySpeech) {
    constexpr std::size_t I = SpeechClassifier::kInputs, K = SpeechClassifier::kRegionKnots;
    // A region simple enough to work out by hand. Scores climb evenly from -1 to 1 along the
    // knots, so an input on knot q scores -1 + 2q / (K - 1).
    SpeechClassifier::SpeechRegion region;  // every input's knots at 0, 1, ... K - 1, scores -1 ... 1
    for (auto& knots : region.knots) for (std::size_t q = 0; q < K; ++q) knots[q] = double(q);
    for (std::size_t q = 0; q < K; ++q) region.scores[q] = -1 + 2 * double(q) / double(K - 1);
    // With ones on the diagonal and zeros elsewhere, the distance becomes the plain sum of the
    // squared scores, which is what the expected values below assume.
    for (std::size_t k = 0; k < I; ++k) region.precision[k * I + k] = 1;
    region.knots[1].fill(0);  // speech holds this cue at 0 ...
    region.knots[1].back() = 1;  // ... but for its last quantile
    std::array<double, I> median;
    // Puts every input on its middle knot. With K odd that knot scores 0, so inputs left alone add
    // nothing to the distance: for K = 21 it is knot 10, and -1 + 20 / 20 = 0. The expected
    // distances rely on this.
    median.fill(double(K / 2));
    median[1] = 0;  // inside the tie
    // Input 1 has knots 0 to K - 2 all at 0, so the value 0 matches many scores at once, and the
    // middle of their range is expected. For K = 21 that is (-1 + 0.9) / 2 = -0.05.
    const double tie = (region.scores[0] + region.scores[K - 2]) / 2;
    const struct {
        const char* name;
        std::size_t input;
        double value, score;
    } cases[] = {
        {"on a knot", 0, 8, region.scores[8]},
        {"between knots", 0, 8.25, region.scores[8] + 0.25 * (region.scores[9] - region.scores[8])},
        {"below every speech window", 0, -100, -1},
        {"above every speech window", 0, 1e6, 1},
        {"where speech ties", 1, 0, tie},
        {"between a tie and the last knot", 1, 0.5, region.scores[K - 2] + 0.5 * (1 - region.scores[K - 2])},
    };
    // The values far outside the knots expect -1 and 1, so scores are held at the ends and never
    // extrapolated.
    for (const auto& c : cases) {
        auto x = median;
        x[c.input] = c.value;
        const auto z = SpeechClassifier::regionScores(x, region);
        EXPECT_NEAR(z[c.input], c.score, 1e-12) << c.name;
        // Input 1 sits on its tie in every case that does not change it and adds its own square
        // there. The comparison turns that term off when input 1 is the one under test.
        const double others = tie * tie * (c.input != 1);
        EXPECT_NEAR(SpeechClassifier::distanceFromSpeech(x, region), c.score * c.score + others, 1e-12) << c.name;
    }

    // The likeness ramps from 1 at `near` to 0 at `far`; a region with none leaves the confidence alone.
    SpeechClassifier::Features f;
    EXPECT_EQ(SpeechClassifier::likeness(f, SpeechClassifier::SpeechRegion{}), 1.0);
    // Measured before the ramp is set: the distance depends on the knots, scores and precision,
    // not on near and far, so the ramps below can be placed around it.
    const double d = SpeechClassifier::distanceFromSpeech(f.inputs(), region);
    // Puts d in the middle of the ramp, so the likeness is (far - d) / (far - near) = 1 / 2.
    region.near = d - 1, region.far = d + 1;
    EXPECT_NEAR(SpeechClassifier::likeness(f, region), 0.5, 1e-12);
    region.near = d + 1, region.far = d + 2;
    EXPECT_EQ(SpeechClassifier::likeness(f, region), 1.0);
    region.near = d - 2, region.far = d - 1;
    EXPECT_EQ(SpeechClassifier::likeness(f, region), 0.0);

    // Of several regions the nearest counts; one without a ramp counts nowhere, and none at all
    // leaves the confidence alone.
    SpeechClassifier::SpeechRegions regions{};
    EXPECT_EQ(SpeechClassifier::likeness(f, regions), 1.0);
    regions[0] = region;  // f lies past its far end
    EXPECT_EQ(SpeechClassifier::likeness(f, regions), 0.0);
    regions[1] = region;
    // d lies a quarter of the way along this ramp, so the likeness is 3 / 4, while the first
    // region gives 0.
    regions[1].near = d - 1, regions[1].far = d + 3;
    EXPECT_NEAR(SpeechClassifier::likeness(f, regions), 0.75, 1e-12);
    // The same answer after the swap shows that the best region wins wherever it stands in the
    // array.
    std::swap(regions[0], regions[1]);
    EXPECT_NEAR(SpeechClassifier::likeness(f, regions), 0.75, 1e-12);

    // The classifier's own regions hold their speech: a window of cues at speech's medians is speech-like.
    for (const auto& own : SpeechClassifier::builtInRegions()) {
        // A region whose far does not exceed its near has no ramp and would count nowhere, so each
        // built-in region must have one.
        ASSERT_GT(own.far, own.near);
        std::array<double, I> middle;
        for (std::size_t k = 0; k < I; ++k) middle[k] = own.knots[k][K / 2];
        // Within `near` the likeness is 1, so such a window keeps its whole confidence.
        EXPECT_LT(SpeechClassifier::distanceFromSpeech(middle, own), own.near);
    }
}

// Notes held on a tuning stand whole semitones apart, wherever the tuning lies; a line whose notes
// fall between semitones, or a pitch that never holds, stands on none.
TEST(SpeechClassifier, HearsWhetherHeldNotesStandOnATuning) {
    const int tune[] = {0, 4, 7, 12, 9, 5, 2, -3, 0, 7, 4, -5};
    // Offsets from nearly half a semitone below to nearly half above, so no single shift of the
    // tuning brings the notes back onto it.
    const double offCents[] = {0, 41, -23, 12, -47, 30, -8, 35, -39, 19, -14, 47};
    // Builds ten seconds of notes from a function that gives the pitch of note n. Each sounds for
    // 0.28 s of every 0.3 s, so the cases differ only in their pitches.
    auto line = [&](auto hzOf) {
        std::vector<float> out(static_cast<std::size_t>(kRate * 10));
        for (int n = 0; n * 0.3 < 10; ++n) test::addNote(out, kRate, n * 0.3, 0.28, hzOf(n), 0.4, 6);
        return out;
    };
    std::vector<float> glide(static_cast<std::size_t>(kRate * 10));
    double phase = 0;
    for (std::size_t i = 0; i < glide.size(); ++i) {
        // The pitch moves by at most 0.8 octave either way and so stays between about 103 and 313
        // Hz. Two unrelated swing rates keep it from resting on one pitch or repeating quickly.
        const double t = double(i) / kRate, hz = 180 * std::pow(2.0, 0.5 * std::sin(test::kTau * 0.7 * t) + 0.3 * std::sin(test::kTau * 2.3 * t));
        phase += test::kTau * hz / kRate;
        double v = 0;
        for (int h = 1; h <= 6; ++h) v += std::sin(h * phase) / h;
        // The level swings between 0.2 and 1.0 four times a second, at about the pace of
        // syllables.
        glide[i] = static_cast<float>(0.2 * v * (0.6 + 0.4 * std::sin(test::kTau * 4 * t)));
    }
    // The second case shifts the whole line by the same 37 cents. Its notes keep their
    // whole-semitone distances, so it must score as high as the line on A 440.
    const struct {
        const char* name;
        std::vector<float> samples;
        double low, high;
    } cases[] = {
        {"a line on A 440", line([&](int n) { return test::noteHz(tune[n % 12] - 12); }), 0.9, 1.0},
        {"the line 37 cents sharp", line([&](int n) { return test::noteHz(tune[n % 12] - 12) * std::pow(2.0, 0.37 / 12); }), 0.9, 1.0},
        {"each note off the tuning", line([&](int n) { return test::noteHz(tune[n % 12] - 12) * std::pow(2.0, offCents[n % 12] / 1200); }), -0.3, 0.3},
        {"a gliding pitch", glide, -0.3, 0.3},
    };
    for (const auto& c : cases) {
        const auto windows = classify(c.samples, kRate);
        ASSERT_FALSE(windows.empty());
        // The last window is read because by then the classifier has heard nearly all ten seconds
        // of notes.
        const auto& last = windows.back().features;
        std::printf("  %-26s onTuning %.2f, voicedOnTuning %.2f\n", c.name, last.onTuning, last.voicedOnTuning);
        EXPECT_GE(last.onTuning, c.low) << c.name;
        EXPECT_LE(last.onTuning, c.high) << c.name;
        EXPECT_GE(last.voicedOnTuning, 0.0) << c.name;
        // When onTuning is negative the upper bound becomes 0, so together with the check above
        // voicedOnTuning must then be exactly 0.
        EXPECT_LE(last.voicedOnTuning, std::max(0.0, last.onTuning)) << c.name;
    }
}

// The background each window is set against must not learn a talker who goes on and on, nor
// keep calling the music speech once the talker stops.
TEST(SpeechClassifier, KeepsFindingALongTalkOverMusicAndLetsGoWhenItStops) {
    const auto voice = fixture("speech-us-male-150");
    std::vector<float> talk = voice.samples;
    // The recording is played twice to make the talk long enough for a slowly learning background
    // to start absorbing it.
    talk.insert(talk.end(), voice.samples.begin(), voice.samples.end());
    const double talkSeconds = double(talk.size()) / kRate;
    const auto song = test::mix(test::mix(test::chords(kRate, talkSeconds + 12), test::melody(kRate, talkSeconds + 12, 0.2)),
                                test::drums(kRate, talkSeconds + 12, 8));
    double speech = 0, music = 0;
    // Both energies are summed over the talk only. The song runs 12 s longer, and that tail must
    // not affect the ratio.
    for (std::size_t i = 0; i < talk.size(); ++i) {
        speech += double(talk[i]) * talk[i];
        music += double(song[i]) * song[i];
    }
    // The square root makes the levels equal, and halving the amplitude then takes 6 dB off.
    const auto gain = static_cast<float>(std::sqrt(speech / music) / 2);  // 6 dB below
    std::vector<float> stream(song.size());
    // The music keeps the same gain from start to end, so only the voice disappears when the talk
    // stops.
    for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = gain * song[i] + (i < talk.size() ? talk[i] : 0.0f);

    Figures early, late, after;
    // Sorts the windows into three stretches and skips the rest. For a talk of 60 s, `early` ends
    // by 20 s, `late` lies between 40 and 60 s, and `after` starts at 61 s or later. That leaves
    // out windows holding both talk and its end, and gives the classifier a moment to settle.
    for (const auto& w : classify(stream, kRate)) {
        const double start = double(w.startFrame) / kRate, end = start + 1;
        Figures* f = nullptr;
        if (end <= talkSeconds / 3) f = &early;
        else if (start >= talkSeconds * 2 / 3 && end <= talkSeconds) f = &late;
        else if (start >= talkSeconds + 1) f = &after;
        if (!f) continue;
        ++f->windows;
        f->speech += w.confidence >= 0.5;
        f->mean += w.confidence;
        f->lowest = std::min(f->lowest, w.confidence);
        f->highest = std::max(f->highest, w.confidence);
    }
    // f->mean holds a sum until here; the max guards against a stretch that got no window.
    for (Figures* f : {&early, &late, &after}) f->mean /= double(std::max<std::size_t>(f->windows, 1));
    print("first third of the talk", early);
    print("last third of the talk", late);
    print("the music after it", after);
    EXPECT_GE(double(early.speech), 0.75 * double(early.windows));
    EXPECT_GE(double(late.speech), 0.75 * double(late.windows));
    EXPECT_LE(double(after.speech), 0.1 * double(after.windows));
}

TEST(SpeechClassifier, ResetForgetsTheStreamsPast) {
    const auto voice = fixture("speech-de-180");
    const auto song = test::mix(test::chords(kRate, 8), test::drums(kRate, 8));
    // Takes the first six seconds, so the fixture must be at least that long.
    const std::vector<float> talk(voice.samples.begin(), voice.samples.begin() + std::ptrdiff_t(kRate * 6));
    SpeechClassifier classifier(kRate);
    classifier.append(song.data(), song.size(), [](const auto&) {});
    classifier.reset();
    std::vector<double> afterReset;
    classifier.append(talk.data(), talk.size(), [&](const auto& w) { afterReset.push_back(w.confidence); });
    // classify feeds the same talk in sixty blocks of 100 ms, while the classifier above got it in
    // one call. Equal confidences therefore show that the block size makes no difference, besides
    // showing that nothing of the song remains.
    const auto fresh = classify(talk, kRate);
    ASSERT_EQ(afterReset.size(), fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) EXPECT_DOUBLE_EQ(afterReset[i], fresh[i].confidence) << "window " << i;
}

TEST(SpeechClassifier, WindowsAreOneSecondEveryHalfSecond) {
    SpeechClassifier classifier(48'000);
    std::vector<SpeechClassifier::Window> windows;
    // 3.2 s is not a whole number of half-second steps, so 0.2 s past the end of the fifth window
    // is still pending when reset is called below.
    const auto samples = test::tone(48'000, 3.2, 300);
    classifier.append(samples.data(), samples.size(), [&](const auto& w) { windows.push_back(w); });
    ASSERT_EQ(windows.size(), 5u);  // ending at 1.0, 1.5, 2.0, 2.5 and 3.0 s
    for (std::size_t i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i].startFrame, static_cast<std::int64_t>(i * 24'000));
        EXPECT_EQ(windows[i].frameCount, 48'000);
    }
    classifier.reset();
    windows.clear();
    // Exactly one second gives one window starting at frame 0, so reset has dropped the pending
    // samples and set the position back. Without it the next window would start at frame 120,000.
    classifier.append(samples.data(), 48'000, [&](const auto& w) { windows.push_back(w); });
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].startFrame, 0);
}

// The frame network reads each band against its running mean and the frames around it: after a reset
// nothing of the stream before may show, so a stream judges the same as in a fresh classifier.
TEST(SpeechClassifier, ResetForgetsTheFramesBefore) {
    const auto voice = fixture("heldout-us-16k");
    const auto loudMusic = test::mix(test::chords(voice.rate, 4), test::drums(voice.rate, 4));
    std::vector<SpeechClassifier::Window> fresh, reused;
    SpeechClassifier first(voice.rate), second(voice.rate);
    first.append(voice.samples.data(), voice.samples.size(), [&](const auto& w) { fresh.push_back(w); });
    // Passes no callback, so the classifier has to take these four seconds with nobody to receive
    // the windows.
    second.append(loudMusic.data(), loudMusic.size(), {});
    second.reset();
    second.append(voice.samples.data(), voice.samples.size(), [&](const auto& w) { reused.push_back(w); });
    ASSERT_EQ(fresh.size(), reused.size());
    ASSERT_FALSE(fresh.empty());
    double frameSpeech = 0;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        // Exact equality is right here: both classifiers get the voice in a single identical call,
        // so any difference would have to come from the music before the reset.
        EXPECT_EQ(fresh[i].confidence, reused[i].confidence) << "window " << i;
        EXPECT_EQ(fresh[i].features.frameSpeech, reused[i].features.frameSpeech) << "window " << i;
        frameSpeech += fresh[i].features.frameSpeech;
    }
    EXPECT_GT(frameSpeech / double(fresh.size()), 0.5);  // and the frames of a clear voice are speech
}

TEST(SpeechClassifier, SilenceAndNonFiniteSamplesScoreZero) {
    // Two seconds hold several windows of nothing but NaN. NaN compares unequal to 0.0, so a
    // confidence that let it through would fail the check.
    std::vector<float> bad(48'000 * 2, std::numeric_limits<float>::quiet_NaN());
    for (const auto& w : classify(bad, 48'000)) EXPECT_EQ(w.confidence, 0.0);
    for (const auto& w : classify(std::vector<float>(8'000 * 2), 8'000)) EXPECT_EQ(w.confidence, 0.0);
}

}  // namespace
}  // namespace tonlark
