// The speech classifier's evaluation: builds labelled windows from the sources that
// make_corpus.sh renders and from sounds made here, mixes speech with music and noise at
// several levels, limits it to the telephone band and adds reverb, then either fits the
// classifier's model on the "tune" part or reports on the held-out "eval" part.
//
//   speech_eval midi <folder>                 writes the General MIDI pieces make_corpus.sh renders
//   speech_eval report <corpus> [tune|eval]   the table of found speech and false alarms
//   speech_eval frames <corpus> <model.inc>   fits the frame network on the tune part and writes it
//   speech_eval train <corpus> <model.inc>    fits the window networks on the tune part and writes them
//   speech_eval levels <corpus> [tune|eval]   clean speech found by peak level, 0 to -60 dBFS
//   speech_eval families <corpus>             leaves each family of voices and sounds out in turn
#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/speech/SpeechClassifier.h"
#include "tests/platform/speech/Signals.h"
#include "tools/speech-eval/Midi.h"
#include "tests/platform/speech/Sounds.h"

namespace fs = std::filesystem;
using namespace tonlark;
using namespace tonlark::speecheval;
using namespace tonlark::sounds;

namespace {

constexpr double kRate = 16'000;

// The General MIDI family of a program (0-based), "drum kit" for the percussion channel.
std::string gmFamily(int program) {
    static const char* names[] = {"piano", "chromatic percussion", "organ", "guitar", "bass", "strings", "ensemble",
        "brass", "reed", "pipe", "synth lead", "synth pad", "synth effects", "ethnic", "percussive", "sound effects"};
    return program < 0 ? "drum kit" : names[program / 8];
}

// The family of each rendered piece ("category/name" to "category/family"), filled by `pieces`.
std::map<std::string, std::string>& pieceFamilies() {
    static std::map<std::string, std::string> families;
    return families;
}

std::vector<Piece> pieces() {
    std::vector<Piece> out;
    // A piece's family is that of its accompaniment, or of its melody where it has none.
    auto add = [&](const std::string& part, const std::string& category, Piece p) {
        int program = -1;
        for (auto [channel, which] : p.programs) if (channel == 0 || (program < 0 && channel != 1)) program = which;
        pieceFamilies()[category + "/" + p.name] = category + "/" + gmFamily(program);
        p.name = part + "__" + category + "__" + p.name;
        out.push_back(std::move(p));
    };
    // name, tempo, chords, bass, melody, drums, arpeggio, legato, octave, seed
    const Style tuneMusic[] = {
        {"piano", 84, 0, 32, 0, false, true, false, 0, 1},
        {"guitar-and-flute", 96, 24, 32, 73, false, true, false, 1, 2},
        {"strings-and-violin", 70, 48, 42, 40, false, false, true, 0, 3},
        {"organ", 66, 19, -1, 19, false, false, true, 0, 4},
        {"brass-band", 112, 61, 57, 56, true, false, false, 0, 5},
        {"band-with-alto-sax", 104, 0, 33, 65, true, false, false, 0, 6},
        {"pad-and-lead", 120, 89, 38, 80, true, false, false, 0, 7},
        {"rock-guitars", 132, 29, 33, 30, true, false, false, 0, 8},
        {"synth-strings-and-brass", 100, 50, 38, 62, true, true, false, 0, 9},
        {"vocal-pad-and-piano", 88, 91, 32, 0, false, false, false, 0, 10},
    };
    const Style evalMusic[] = {
        {"electric-piano-and-clarinet", 92, 4, 33, 71, false, true, false, 0, 11},
        {"steel-guitar-and-oboe", 100, 25, 32, 68, false, true, false, 0, 12},
        {"string-quartet", 76, 48, 42, 41, false, false, true, 0, 13},
        {"accordion-and-harmonica", 108, 21, -1, 22, false, false, false, 0, 14},
        {"harp-and-ocarina", 80, 46, -1, 79, false, true, true, 1, 15},
        {"band-with-tenor-sax", 116, 27, 34, 66, true, false, false, -1, 16},
        {"synth-pop", 124, 88, 38, 81, true, true, false, 0, 17},
        {"piano-and-cello", 72, 1, -1, 42, false, true, true, -1, 18},
    };
    for (const auto& s : tuneMusic) add("tune", "music", compose(s));
    // A program of every General MIDI family, played plainly, with vibrato and tremolo, with bends
    // and the sustain pedal, and as a fast arpeggio.
    {
        const std::pair<const char*, int> programs[] = {{"bright-piano", 1}, {"celesta", 8}, {"rock-organ", 18},
            {"jazz-guitar", 26}, {"fretless-bass", 35}, {"violin", 40}, {"cello", 42}, {"slow-strings", 49},
            {"french-horn", 60}, {"bassoon", 70}, {"flute", 73}, {"saw-lead", 81}, {"warm-pad", 89},
            {"atmosphere", 99}, {"sitar", 104}, {"bagpipe", 109}, {"tinkle-bell", 112}, {"breath-noise", 121}};
        unsigned seed = 100;
        for (auto [name, program] : programs) {
            const std::string n = name;
            const double tempo = 80 + (seed * 7) % 50;
            add("tune", "music", expressive(n + "-plain", program, tempo, {}, seed++));
            add("tune", "music", expressive(n + "-vibrato-tremolo", program, tempo, {true, false, false, false, 4.5 + seed % 4}, seed++));
            add("tune", "music", expressive(n + "-bends-sustain", program, tempo, {false, true, true, false, 0}, seed++));
            add("tune", "music", expressive(n + "-fast-arpeggio", program, tempo + 20, {seed % 2 == 0, false, false, true, 0}, seed++));
        }
    }
    for (const auto& s : evalMusic) add("eval", "music", compose(s));
    add("tune", "singing", compose({"choir-aahs", 72, 52, -1, 52, false, false, true, 0, 21}));
    add("tune", "singing", compose({"voice-oohs", 84, -1, -1, 53, false, false, true, 0, 22}));
    add("eval", "singing", compose({"synth-voice", 80, -1, 32, 54, false, false, true, 0, 23}));
    add("eval", "singing", compose({"choir-over-strings", 66, 48, -1, 52, false, false, true, -1, 24}));
    add("tune", "percussion", percussion("drum-kit-toms", -1, {50, 48, 47, 45, 43, 41}, 132, 31));
    add("tune", "percussion", percussion("timpani", 47, {41, 43, 45, 48, 36}, 90, 32));
    add("tune", "percussion", percussion("marimba", 12, {60, 64, 67, 72, 65, 69}, 120, 33));
    add("tune", "percussion", percussion("taiko", 116, {40, 45, 48, 52}, 100, 34));
    add("tune", "percussion", percussion("glockenspiel", 9, {72, 76, 79, 84, 77}, 110, 43));
    add("tune", "percussion", percussion("vibraphone", 11, {60, 63, 67, 70, 74}, 96, 44));
    add("tune", "percussion", percussion("music-box", 10, {67, 72, 76, 79, 71}, 128, 45));
    add("tune", "percussion", percussion("tubular-bells", 14, {60, 62, 65, 67}, 60, 46));
    add("eval", "percussion", percussion("melodic-tom", 117, {45, 48, 50, 53, 57}, 120, 35));
    add("eval", "percussion", percussion("synth-drum", 118, {40, 43, 47, 50}, 112, 36));
    add("eval", "percussion", percussion("steel-drums", 114, {60, 62, 64, 67, 69, 72}, 126, 37));
    add("eval", "percussion", percussion("xylophone", 13, {72, 74, 76, 79, 81}, 140, 38));
    add("eval", "percussion", percussion("drum-kit-toms-fast", -1, {50, 48, 47, 45, 43, 41}, 168, 39));
    add("tune", "clapping", percussion("hand-claps", -1, {39}, 110, 41));
    add("eval", "clapping", percussion("hand-claps-and-tambourine", -1, {39, 39, 54}, 96, 42));
    return out;
}

struct Clip {
    std::string category, name;
    Samples samples;
    std::vector<char> label;  // per 10 ms: 1 speech, 0 none (for speech clips)
};

// The family a source belongs to, for leaving whole families out of a fit: a voice (recordings
// of one speaker and one diphone voice count once), the General MIDI family of a rendered piece,
// or the kind of a sound made here.
std::string familyOf(const std::string& category, const std::string& name) {
    if (category == "speech") {
        if (name.rfind("recorded-en-us-prompts", 0) == 0) return "voice/recorded en-US prompts";
        if (name.rfind("recorded-channel-names", 0) == 0) return "voice/recorded channel names";
        if (name.find("-kal") != std::string::npos) return "voice/kal diphone";
        return "voice/" + name;
    }
    if (pieceFamilies().empty()) pieces();
    if (const auto it = pieceFamilies().find(category + "/" + name); it != pieceFamilies().end()) return it->second;
    // Made here: the name up to its first digit or variant.
    static const std::pair<const char*, const char*> kinds[] = {
        {"synth-saw", "synth/saw"}, {"synth-square", "synth/square"}, {"synth-pulse", "synth/pulse"},
        {"synth-fm", "synth/fm"}, {"synth-drums", "code drums"}, {"synth-", "synth/additive"}, {"pink-swelling", "swelling noise"},
        {"tone-", "steady tone"}, {"dial-tone", "dual tone"}, {"ringback", "dual tone"}, {"busy", "dual tone"},
        {"reorder", "dual tone"}, {"ringing", "ringing"}, {"beeps", "beeps"}, {"pips", "beeps"}, {"dtmf", "dtmf"},
        {"sweep", "sweep"}, {"claps", "claps"}, {"applause", "claps"}, {"toms", "code toms"}, {"slow-toms", "code toms"},
        {"soprano", "code sung lines"}, {"tenor", "code sung lines"}, {"alto", "code sung lines"},
        {"mezzo", "code sung lines"}, {"baritone", "code sung lines"}, {"bass-slow", "code sung lines"}};
    for (auto [prefix, kind] : kinds) {
        if (name.rfind(prefix, 0) == 0) return category + "/" + kind;
    }
    return category + "/" + name;
}

// The tune part is dealt into halves several times over, one deal for each pair of frame networks:
// the sources of each category (or, `byFamily`, the families of each category: voices, families of
// music, kinds of noise ...) in order go in turn into `kGroups` groups, and deal d puts a group into
// the half of bit d of its number. Frame network 2d + s is fitted on half s of deal d. Pieces of
// music under a voice are from its own group, so a network that has not heard a voice has not
// heard its music either. A frame network fitted on a half of the families has heard no sound of
// the families of the other, so the windows it judges there show how far its judgement of a kind
// of sound it never heard can be trusted.
constexpr std::size_t kDeals = SpeechClassifier::kFrameNetworks / 2;
constexpr std::size_t kGroups = std::size_t(1) << kDeals;

// Whether frame network `network` is fitted on the sounds of `group`.
constexpr bool hears(std::size_t network, std::size_t group) { return (group >> (network / 2) & 1) == network % 2; }

// The frame networks that have heard nothing of `group`, one of each deal, as a mask for
// `SpeechClassifier::useFrameNetworks`.
constexpr std::uint32_t unheardBy(std::size_t group) {
    std::uint32_t mask = 0;
    for (std::size_t e = 0; e < SpeechClassifier::kFrameNetworks; ++e) {
        if (!hears(e, group)) mask |= std::uint32_t(1) << e;
    }
    return mask;
}

struct Groups {
    bool byFamily = false;
    std::map<std::string, std::size_t> ofFamily;
    // The group of `c`, the `indexInCategory`th sound of its category.
    std::size_t operator()(const Clip& c, std::size_t indexInCategory) const {
        return byFamily ? ofFamily.at(familyOf(c.category, c.name)) : indexInCategory % kGroups;
    }
};

Groups groupsOf(const std::vector<Clip>& speech, const std::vector<Clip>& others, bool byFamily) {
    std::map<std::string, std::vector<std::string>> byCategory;
    for (const auto& c : speech) byCategory["speech"].push_back(familyOf("speech", c.name));
    for (const auto& c : others) byCategory[c.category].push_back(familyOf(c.category, c.name));
    Groups h{byFamily, {}};
    for (auto& [category, families] : byCategory) {
        std::sort(families.begin(), families.end());
        families.erase(std::unique(families.begin(), families.end()), families.end());
        for (std::size_t i = 0; i < families.size(); ++i) h.ofFamily[families[i]] = i % kGroups;
    }
    return h;
}

Samples load(const fs::path& path) {
    auto sound = test::readWav(path.string());
    if (sound.rate != kRate) std::fprintf(stderr, "%s: not at 16 kHz\n", path.c_str());
    return std::move(sound.samples);
}

// Speech activity every 10 ms, from the clean source: frames within 35 dB of its loudest.
std::vector<char> activity(const Samples& s) {
    const std::size_t hop = 160;
    std::vector<double> level;
    for (std::size_t at = 0; at + hop <= s.size(); at += hop) {
        double e = 0;
        for (std::size_t i = 0; i < hop; ++i) e += double(s[at + i]) * s[at + i];
        level.push_back(10 * std::log10(e / hop + 1e-12));
    }
    const double top = level.empty() ? 0 : *std::max_element(level.begin(), level.end());
    std::vector<char> out(level.size());
    // Fills gaps of up to 100 ms: stops and short silences inside words are speech.
    for (std::size_t i = 0; i < level.size(); ++i) out[i] = level[i] > top - 35;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i]) continue;
        std::size_t j = i;
        while (j < out.size() && !out[j]) ++j;
        if (i > 0 && j < out.size() && j - i <= 10) std::fill(out.begin() + long(i), out.begin() + long(j), 1);
        i = j;
    }
    return out;
}

double rms(const Samples& s, const std::vector<char>* only = nullptr) {
    double e = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (only && (i / 160 >= only->size() || !(*only)[i / 160])) continue;
        e += double(s[i]) * s[i];
        ++n;
    }
    return n ? std::sqrt(e / double(n)) : 0;
}

// `background` looped under `speech`, `belowDB` under the speech's level while it speaks.
Samples mixUnder(const Samples& speech, const std::vector<char>& label, const Samples& background, double belowDB,
                 std::size_t offset) {
    const double gain = rms(speech, &label) / std::max(1e-9, rms(background)) * std::pow(10.0, -belowDB / 20);
    Samples out = speech;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] += static_cast<float>(gain * background[(i + offset) % background.size()]);
    return out;
}

// `s` played `factor` times as fast (pitch and tempo together), by linear interpolation; up to
// about 1.5 times faster, what folds back from above 8 kHz lands above the telephone band.
Samples varispeed(const Samples& s, double factor) {
    if (s.size() < 2) return s;
    Samples out(static_cast<std::size_t>(double(s.size() - 1) / factor));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double at = double(i) * factor;
        const auto k = std::min(static_cast<std::size_t>(at), s.size() - 2);
        const double t = at - double(k);
        out[i] = static_cast<float>(s[k] + (s[k + 1] - s[k]) * t);
    }
    return out;
}

// One judged window: what it is, and what the classifier made of it.
struct Judged {
    std::string row;       // the table row it counts in
    std::string source;    // the clip and how it was changed
    bool speech = false;   // the truth
    double confidence = 0;
    double start = 0;      // seconds into the stream
    int clip = -1, piece = -1;  // the speech clip and the other sound (music piece, ...) it was made of, -1 for none
    std::string voice, background;  // the families of the voice and of the other sound, empty for none
    bool fitOnly = false;  // made only to fit on (the tune part's sounds played faster or slower), reported nowhere
    bool tune = false;     // of the tune part
    SpeechClassifier::Features features;
};

// What the windows being judged are made of; each thread judges streams of its own.
thread_local std::string current;  // the source, and how it was changed
thread_local std::uint32_t frameNetworks = 0;  // the frame networks that judge them, a mask (0: all, as in use)
thread_local const SpeechClassifier::FrameModel* frameModel = nullptr;  // their frame networks (nullptr: those built in)
thread_local std::string currentVoice, currentBackground;  // their families, see `familyOf`

thread_local int currentClip = -1, currentPiece = -1;
thread_local bool currentFitOnly = false;

void judge(const Samples& s, const std::vector<char>* label, const std::string& speechRow, const std::string& otherRow,
           std::vector<Judged>& out) {
    SpeechClassifier classifier(kRate);
    classifier.useFrameNetworks(frameNetworks);
    if (frameModel) classifier.useFrameModel(*frameModel);
    const std::size_t block = 1600;
    for (std::size_t at = 0; at < s.size(); at += block) {
        classifier.append(s.data() + at, std::min(block, s.size() - at), [&](const SpeechClassifier::Window& w) {
            Judged j;
            j.confidence = w.confidence;
            j.start = double(w.startFrame) / kRate;
            j.features = w.features;
            j.source = current;
            j.clip = currentClip;
            j.piece = currentPiece;
            j.voice = currentVoice;
            j.background = currentBackground;
            j.fitOnly = currentFitOnly;
            if (label) {
                const auto first = static_cast<std::size_t>(w.startFrame / 160), count = static_cast<std::size_t>(w.frameCount / 160);
                std::size_t active = 0;
                for (std::size_t i = first; i < first + count && i < label->size(); ++i) active += (*label)[i];
                // A pause is clear of speech, and of the reverberation of the last word before it.
                std::size_t before = 0;
                for (std::size_t i = first >= 30 ? first - 30 : 0; i < first && i < label->size(); ++i) before += (*label)[i];
                if (active >= count * 4 / 10) {
                    j.speech = true;
                    j.row = speechRow;
                } else if (active == 0 && before == 0) {
                    j.row = otherRow;
                } else {
                    return;  // partly speech: counted neither way
                }
            } else {
                j.row = otherRow;
            }
            out.push_back(std::move(j));
        });
    }
}

std::vector<Clip> folder(const fs::path& root, const std::string& category) {
    std::vector<Clip> out;
    if (!fs::exists(root / category)) return out;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(root / category)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        Clip c{category, f.stem().string(), load(f), {}};
        if (category == "speech") c.label = activity(c.samples);
        out.push_back(std::move(c));
    }
    return out;
}


// A synthesiser made here: `kind` "saw", "square", "pulse" (a quarter duty) or "fm", playing a chord
// progression as an arpeggio of `notesPerSecond` (or, with `melody`, a line of that many notes a
// second; 0: held chords), shaped by low-frequency oscillators: a vibrato, a tremolo and a swing of
// its brightness (0 Hz: none).
Samples synth(const std::string& kind, double seconds, unsigned seed, double notesPerSecond, bool melody, double vibratoHz,
              double tremoloHz, double sweepHz) {
    Samples out(static_cast<std::size_t>(seconds * kRate));
    std::mt19937 random(seed);
    const int progression[] = {0, 5, 9, 7}, scale[] = {0, 2, 4, 5, 7, 9, 11};
    struct Voice { double start, length; int key; };
    std::vector<Voice> voices;
    const double bar = 2.0;
    for (double t = 0; t < seconds; t += bar) {
        const int root = 57 + progression[int(t / bar) % 4];
        const int chord[] = {root, root + 4, root + 7, root + 12};
        if (notesPerSecond <= 0) {
            for (int k : chord) voices.push_back({t, bar, k - 12});
        } else if (melody) {
            for (double u = 0; u < bar; u += 1 / notesPerSecond) voices.push_back({t + u, 0.9 / notesPerSecond, 60 + scale[random() % 7] + 12 * int(random() % 2)});
        } else {
            int i = 0;
            for (double u = 0; u < bar; u += 1 / notesPerSecond, ++i) voices.push_back({t + u, 0.8 / notesPerSecond, chord[(i * 3 + i / 4) % 4]});
        }
    }
    const double twoPi = 2 * std::numbers::pi;
    for (const auto& v : voices) {
        const double f0 = 440 * std::pow(2.0, (v.key - 69) / 12.0);
        const auto first = static_cast<std::size_t>(v.start * kRate);
        const auto count = static_cast<std::size_t>((v.length + 0.05) * kRate);
        std::vector<double> phase(64, 0.0);
        double carrier = 0, modulator = 0;
        for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double t = double(first + i) / kRate, age = double(i) / kRate;
            const double env = std::min(1.0, age / 0.005) * (0.7 + 0.3 * std::exp(-age / 0.08)) *
                               (age > v.length ? std::exp(-(age - v.length) / 0.015) : 1.0);
            const double f = f0 * (vibratoHz > 0 ? std::pow(2.0, 0.3 / 12 * std::sin(twoPi * vibratoHz * t)) : 1.0);
            const double tremolo = tremoloHz > 0 ? 1 - 0.5 * (0.5 + 0.5 * std::sin(twoPi * tremoloHz * t)) : 1.0;
            const double dull = 0.04 + (sweepHz > 0 ? 0.25 * (0.5 + 0.5 * std::sin(twoPi * sweepHz * t)) : 0.08);
            double y = 0;
            if (kind == "fm") {
                const double index = 3 * std::exp(-age / 0.3) + 0.8 + (sweepHz > 0 ? std::sin(twoPi * sweepHz * t) : 0.0);
                modulator += twoPi * 2 * f / kRate;
                carrier += twoPi * f / kRate;
                y = std::sin(carrier + index * std::sin(modulator));
            } else {
                for (std::size_t k = 1; k < phase.size() && double(k) * f < 7'500; ++k) {
                    double a = 1.0 / double(k);
                    if (kind == "square" && k % 2 == 0) a = 0;
                    if (kind == "pulse") a = std::sin(std::numbers::pi * double(k) * 0.25) / double(k);
                    phase[k] += twoPi * double(k) * f / kRate;
                    y += a * std::exp(-dull * double(k)) * std::sin(phase[k]);
                }
            }
            out[first + i] += static_cast<float>(0.15 * env * tremolo * y);
        }
    }
    float top = 0;
    for (float x : out) top = std::max(top, std::fabs(x));
    for (float& x : out) x *= 0.7f / std::max(top, 1e-6f);
    return out;
}

// Sounds made in code; the seeds differ between the parts.
std::vector<Clip> madeHere(const std::string& part) {
    const unsigned s = part == "tune" ? 100 : 200;
    const bool tune = part == "tune";
    std::vector<Clip> out;
    auto add = [&](const std::string& category, const std::string& name, Samples samples) {
        out.push_back({category, name, std::move(samples), {}});
    };
    add("noise", "white", white(kRate, 20, s + 1));
    add("noise", "pink", pink(kRate, 20, s + 2));
    add("noise", "brown", brown(kRate, 20, s + 3));
    add("noise", "hum", hum(kRate, 20, tune ? 50 : 60, s + 4));
    add("noise", "pink-swelling", swelling(kRate, 20, tune ? 4 : 3, s + 5));
    add("tones", tune ? "tone-440" : "tone-1k", tones(kRate, 15, {tune ? 440.0 : 1000.0}, 1, 0));
    add("tones", tune ? "dial-tone" : "ringback", tune ? tones(kRate, 15, {350, 440}, 1, 0) : tones(kRate, 20, {440, 480}, 2, 4));
    add("tones", tune ? "busy" : "beeps", tune ? tones(kRate, 15, {480, 620}, 0.5, 0.5) : tones(kRate, 15, {1000}, 0.15, 0.1));
    add("tones", "dtmf", dtmf(kRate, 20, s + 6));
    add("tones", "sweep", tune ? sweep(kRate, 15, 100, 4000) : sweep(kRate, 15, 200, 2000));
    if (tune) {
        // Quick telephone signals (the fast busy signal, short pips) and a ringing tone with long
        // silences between its rings.
        add("tones", "reorder", tones(kRate, 15, {480, 620}, 0.25, 0.25));
        add("tones", "pips", tones(kRate, 15, {800}, 0.1, 0.15));
        add("tones", "ringing-425", tones(kRate, 25, {425}, 1, 4));
    }
    add("clapping", "claps", claps(kRate, 20, s + 7, tune ? 3 : 4, 0.2));
    add("clapping", "applause", claps(kRate, 20, s + 8, 30, 0.9));
    add("percussion", "toms", toms(kRate, 25, s + 9, tune ? 0.25 : 0.3));
    add("percussion", "slow-toms", toms(kRate, 25, s + 10, tune ? 0.5 : 0.4));
    if (tune) {
        // The plain synthesised instruments of the classifier's tests.
        add("music", "synth-chords", test::chords(kRate, 20));
        add("music", "synth-melody", test::melody(kRate, 20));
        add("music", "synth-melody-vibrato", test::melody(kRate, 20, 0.5));
        add("music", "synth-chords-and-drums", test::mix(test::chords(kRate, 20), test::drums(kRate, 20)));
        add("music", "synth-song", test::mix(test::mix(test::chords(kRate, 20), test::melody(kRate, 20)), test::drums(kRate, 20)));
        add("percussion", "synth-drums", test::drums(kRate, 20));
        add("music", "synth-chords-and-drums-2", test::mix(test::chords(kRate, 20), test::drums(kRate, 20, 29), 0.6f));
        add("music", "synth-chords-and-drums-short", test::mix(test::chords(kRate, 8), test::drums(kRate, 8, 37)));
        add("music", "synth-melody-and-drums", test::mix(test::melody(kRate, 20, 0.3, 4), test::drums(kRate, 20, 31)));
        {
            Samples bass(static_cast<std::size_t>(kRate * 20));
            for (int n = 0; n * 0.3 < 20; ++n) test::addNote(bass, kRate, n * 0.3, 0.25, test::noteHz(-26 + (n % 4) * 3), 0.6, 8);
            add("music", "synth-bass-and-drums", test::mix(bass, test::drums(kRate, 20, 23)));
        }
        // Synthesisers with arpeggios and low-frequency oscillators.
        unsigned seed = s + 20;
        for (const char* kind : {"saw", "square", "pulse", "fm"}) {
            const std::string k = kind;
            add("music", "synth-" + k + "-arpeggio-8-vibrato", synth(k, 20, seed++, 8, false, 5.5, 0, 0));
            add("music", "synth-" + k + "-arpeggio-12-tremolo", synth(k, 20, seed++, 12, false, 0, 6, 0));
            add("music", "synth-" + k + "-lead-vibrato-sweep", synth(k, 20, seed++, 3, true, 5, 0, 2));
            add("music", "synth-" + k + "-pad-tremolo-sweep", synth(k, 20, seed++, 0, false, 0, 4, 0.5));
        }
        add("singing", "soprano-vibrato", singing(kRate, 30, s + 11, 392, 0.6, 0.6));
        add("singing", "tenor-vibrato", singing(kRate, 30, s + 12, 196, 0.5, 0.5));
        add("singing", "alto-quick", singing(kRate, 30, s + 13, 262, 0.4, 0.3));
    } else {
        add("singing", "mezzo-vibrato", singing(kRate, 30, s + 11, 330, 0.7, 0.55));
        add("singing", "baritone-vibrato", singing(kRate, 30, s + 12, 147, 0.5, 0.6));
        add("singing", "soprano-quick", singing(kRate, 30, s + 13, 440, 0.3, 0.35));
        add("singing", "bass-slow", singing(kRate, 30, s + 14, 110, 0.4, 0.9));
    }
    return out;
}

// The tune part's varied mixes of speech and music (`build`), fitted on but reported nowhere:
// SPEECH_EVAL_VARIED=<count> a voice (none unless set).
int variedMixes() { return std::getenv("SPEECH_EVAL_VARIED") ? std::atoi(std::getenv("SPEECH_EVAL_VARIED")) : 0; }
constexpr const char* kVariedSpeech = "speech, varied music";
constexpr const char* kVariedPauses = "varied music between sentences";
// Each tune voice is also fitted on under two more pieces of its group (6 dB below and at its level,
// wideband), under mains hum 6 dB below and under swelling noise at its level, and under three more
// pieces at its level (wideband, telephone band, in a room); these windows share the rows of their
// kind and are reported nowhere. SPEECH_EVAL_BACKGROUNDS=1 leaves out the last three, 0 all of them.
int moreBackgrounds() { return std::getenv("SPEECH_EVAL_BACKGROUNDS") ? std::atoi(std::getenv("SPEECH_EVAL_BACKGROUNDS")) : 2; }

// More mixes of each tune voice with music near its level for the frame networks
// (SPEECH_EVAL_HARD_MIXES, 4 unless set).
int hardMixes() { return std::getenv("SPEECH_EVAL_HARD_MIXES") ? std::atoi(std::getenv("SPEECH_EVAL_HARD_MIXES")) : 4; }

// Calls `apply(key, value)` for every item of a list of settings separated by spaces, each
// "key=value" (a bare key has an empty value).
void eachSetting(const std::string& text, const std::function<void(const std::string&, const std::string&)>& apply) {
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        const auto eq = item.find('=');
        apply(item.substr(0, eq), eq == std::string::npos ? "" : item.substr(eq + 1));
    }
}

// Perturbations of the frame networks' inputs in their fit (SPEECH_EVAL_FRAME_AUGMENT, `kFrameAugment`
// unless set; set empty, none), each drawn afresh for every frame of every step, so that a network cannot lean on one band,
// one moment of its context or an exact spectral shape:
//   bands=p    with chance p a run of 1..width adjacent mel bands is hidden (held at its mean) in
//              every context frame, in the band levels and in their over-background twins;
//   width=n    the longest such run (4);
//   time=p     with chance p one or two context frames other than the centre are hidden whole;
//   tilt=b     a tilt of up to b bels either way across the bands and an offset of up to b/2,
//              alike in every context frame (a colouring the running means have not yet taken in);
//   noise=s    noise of s standard deviations (uniform) on every input.
struct FrameAugment {
    double bands = 0, time = 0, tilt = 0, noise = 0;
    int width = 4;
    bool any() const { return bands > 0 || time > 0 || tilt > 0 || noise > 0; }
};

constexpr const char* kFrameAugment = "bands=0.5 width=4 time=0.25 tilt=0.2 noise=0.1";

FrameAugment frameAugment() {
    FrameAugment a;
    const char* text = std::getenv("SPEECH_EVAL_FRAME_AUGMENT");
    if (!text) text = kFrameAugment;
    eachSetting(text, [&](const std::string& key, const std::string& setting) {
        if (setting.empty()) throw std::runtime_error("SPEECH_EVAL_FRAME_AUGMENT: " + key + " is not name=value");
        const double value = std::stod(setting);
        if (key == "bands") a.bands = value;
        else if (key == "width") a.width = std::clamp(int(value), 1, int(SpeechClassifier::kFrameBands));
        else if (key == "time") a.time = value;
        else if (key == "tilt") a.tilt = value;
        else if (key == "noise") a.noise = value;
        else throw std::runtime_error("SPEECH_EVAL_FRAME_AUGMENT: no setting " + key);
    });
    return a;
}

// A small generator for the perturbations, seeded per frame and step (splitmix64).
struct FrameRandom {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    std::size_t below(std::size_t n) { return std::size_t(unit() * double(n)) % n; }
    // Uniform, of unit variance: cheap enough for every input of every step.
    float spread() { return float(std::numbers::sqrt3 * (2 * unit() - 1)); }
};

// Perturbs one sample's standardised inputs `x` (`2 * kFrameContext + 1` frames of `kFrameFeatures`)
// as `a` says; `scale` turns bels into standardised units.
void perturbFrameInputs(const FrameAugment& a, const std::array<double, SpeechClassifier::kFrameFeatures>& scale,
                        FrameRandom& r, float* x) {
    constexpr std::size_t F = SpeechClassifier::kFrameFeatures, B = SpeechClassifier::kFrameBands,
                          N = 2 * SpeechClassifier::kFrameContext + 1;
    if (a.bands > 0 && r.unit() < a.bands) {
        const std::size_t width = 1 + r.below(std::size_t(a.width)), first = r.below(B - width + 1);
        for (std::size_t p = 0; p < N; ++p) {
            for (std::size_t b = first; b < first + width; ++b) x[p * F + b] = x[p * F + B + b] = 0;
        }
    }
    if (a.time > 0 && r.unit() < a.time) {
        const std::size_t count = 1 + r.below(2);
        for (std::size_t n = 0; n < count; ++n) {
            std::size_t p = r.below(N - 1);
            if (p >= SpeechClassifier::kFrameContext) ++p;  // never the centre
            std::fill(x + p * F, x + p * F + F, 0.0f);
        }
    }
    if (a.tilt > 0) {
        const double tilt = a.tilt * (2 * r.unit() - 1), offset = 0.5 * a.tilt * (2 * r.unit() - 1);
        for (std::size_t b = 0; b < B; ++b) {
            const double bels = offset + tilt * (double(b) - 0.5 * double(B - 1)) / (0.5 * double(B - 1));
            for (std::size_t p = 0; p < N; ++p) {
                x[p * F + b] += float(bels * scale[b]);
                x[p * F + B + b] += float(bels * scale[B + b]);
            }
        }
    }
    if (a.noise > 0) {
        for (std::size_t i = 0; i < N * F; ++i) x[i] += float(a.noise) * r.spread();
    }
}

// A random colouring of a whole stream, as another microphone, room or player gives it: a peak or
// dip of up to 9 dB somewhere in 200 Hz - 4 kHz, a tilt of up to 6 dB either way (a first-order
// shelf at 1 kHz), and an overall level of 0 to -30 dB.
Samples colour(Samples s, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0, 1);
    const double hz = 200 * std::pow(20.0, unit(random)), gain = std::pow(10.0, (18 * unit(random) - 9) / 40);
    const double tilt = 12 * unit(random) - 6, level = std::pow(10.0, -30 * unit(random) / 20);
    // Peaking section (RBJ cookbook, Q 1).
    const double w = kTau * hz / kRate, alpha = std::sin(w) / 2, c = std::cos(w);
    const double a0 = 1 + alpha / gain;
    Biquad peak;
    peak.b0 = (1 + alpha * gain) / a0, peak.b1 = -2 * c / a0, peak.b2 = (1 - alpha * gain) / a0;
    peak.a1 = -2 * c / a0, peak.a2 = (1 - alpha / gain) / a0;
    // The tilt: the signal plus (or minus) its part above 1 kHz.
    const double pole = std::exp(-kTau * 1'000 / kRate), highGain = std::pow(10.0, tilt / 20) - 1;
    double low = 0;
    for (float& v : s) {
        const double x = peak(v);
        low = (1 - pole) * x + pole * low;
        v = static_cast<float>(level * (x + highGain * (x - low)));
    }
    return s;
}

// `fitting`: every sound of the tune part is judged by the frame networks fitted on the halves
// that do not hold it. `model`: the frame networks that judge (nullptr: those built in).
// `byFamily`: the halves are halves of the families (see `groupsOf`), as the frame networks of `model` were fitted.
std::vector<Judged> build(const fs::path& corpus, const std::string& part, bool verbose, bool fitting = false,
                          const SpeechClassifier::FrameModel* model = nullptr, bool byFamily = false) {
    const fs::path root = corpus / part;
    std::vector<Judged> out;
    const auto speech = folder(root, "speech");
    std::vector<Clip> others;
    for (const char* category : {"music", "singing", "percussion", "clapping"}) {
        for (auto& c : folder(root, category)) others.push_back(std::move(c));
    }
    for (auto& c : madeHere(part)) others.push_back(std::move(c));
    std::vector<const Clip*> music;
    for (const auto& c : others) if (c.category == "music") music.push_back(&c);
    auto pieceOf = [&](const Clip* c) { return int(c - others.data()); };
    const Groups groupOf = groupsOf(speech, others, byFamily);
    const Samples noise = pink(kRate, 37, part == "tune" ? 7 : 8);
    const Samples whiteNoise = white(kRate, 37, 9), brownNoise = brown(kRate, 37, 10);
    const Samples humNoise = hum(kRate, 37, 50, 11), swellingNoise = swelling(kRate, 37, 4, 12);

    if (pieceFamilies().empty()) pieces();  // before the threads read it
    // Each speech clip and each other sound is one task; the tasks run on four threads, each into a
    // list of its own, and the lists are joined in order (the result does not depend on the threads).
    std::vector<std::function<void(std::vector<Judged>&)>> tasks;
    for (std::size_t n = 0; n < speech.size(); ++n) tasks.push_back([&, n](std::vector<Judged>& out) {
        const Clip& c = speech[n];
        const auto tel = telephone(c.samples, kRate);
        current = c.name;
        frameNetworks = fitting ? unheardBy(groupOf(c, n)) : 0;
        frameModel = model;
        currentClip = int(n);
        currentPiece = -1;
        currentVoice = familyOf("speech", c.name);
        currentBackground.clear();
        currentFitOnly = false;
        judge(c.samples, &c.label, "clean speech, wideband", "pauses", out);
        judge(tel, &c.label, "clean speech, telephone band", "pauses", out);
        judge(reverb(c.samples, kRate), &c.label, "clean speech, reverberant", "pauses", out);
        judge(reverb(tel, kRate), &c.label, "clean speech, telephone, reverberant", "pauses", out);
        // In the tune part the pieces under a voice are from its own group, for the frame networks' sake.
        auto piece = [&](std::size_t shift) -> const Clip& {
            if (part != "tune") return *music[(n + shift) % music.size()];
            std::vector<const Clip*> own;
            for (std::size_t i = 0; i < music.size(); ++i) if (groupOf(*music[i], i) == groupOf(c, n)) own.push_back(music[i]);
            return *own[(n / kGroups + shift) % own.size()];
        };
        const Clip& m = piece(0);
        const Clip& m2 = piece(3);
        for (double below : {6.0, 0.0}) {
            const std::string level = below > 0 ? " 6 dB below" : " at equal level";
            const auto withMusic = mixUnder(c.samples, c.label, m.samples, below, n * 7919);
            const auto withMusic2 = mixUnder(c.samples, c.label, m2.samples, below, n * 3571);
            const auto withNoise = mixUnder(c.samples, c.label, noise, below, n * 12345);
            currentPiece = pieceOf(&m);
            currentBackground = familyOf(m.category, m.name);
            judge(withMusic, &c.label, "speech, music" + level, "music between sentences", out);
            currentPiece = pieceOf(&m2);
            currentBackground = familyOf(m2.category, m2.name);
            judge(telephone(withMusic2, kRate), &c.label, "speech, music" + level, "music between sentences", out);
            currentPiece = -1;
            currentBackground = "noise/pink";
            judge(withNoise, &c.label, "speech, pink noise" + level, "noise between sentences", out);
            judge(telephone(withNoise, kRate), &c.label, "speech, pink noise" + level, "noise between sentences", out);
        }
        if (part == "tune") {
            // More music under the voices to fit on: other pieces, and a level in between.
            const Clip& m3 = piece(5);
            const Clip& m4 = piece(8);
            currentPiece = pieceOf(&m3);
            currentBackground = familyOf(m3.category, m3.name);
            judge(mixUnder(c.samples, c.label, m3.samples, 3, n * 1013), &c.label, "speech, music 3 dB below",
                  "music between sentences", out);
            currentPiece = pieceOf(&m4);
            currentBackground = familyOf(m4.category, m4.name);
            judge(telephone(mixUnder(c.samples, c.label, m4.samples, 0, n * 2027), kRate), &c.label,
                  "speech, music at equal level", "music between sentences", out);
            // Noise of other colours, so that a fit that leaves pink noise out still hears noisy speech.
            currentPiece = -1;
            currentBackground = "noise/white";
            judge(telephone(mixUnder(c.samples, c.label, whiteNoise, 6, n * 977), kRate), &c.label,
                  "speech, white noise 6 dB below", "noise between sentences", out);
            currentBackground = "noise/brown";
            judge(mixUnder(c.samples, c.label, brownNoise, 0, n * 1931), &c.label, "speech, brown noise at equal level",
                  "noise between sentences", out);
            // And varied mixes, so that each kind of music is heard under several voices: a piece
            // of the voice's group at a random level (3 dB louder to 10 dB quieter), through a
            // random colouring, at a random overall level, now and then in the telephone band or
            // over pink noise too.
            std::mt19937 random(static_cast<unsigned>(n * 7 + 1));
            for (int k = 0; k < variedMixes(); ++k) {
                const Clip& mk = piece(10 + 3 * std::size_t(k));
                const double below = std::uniform_real_distribution<double>(-3, 10)(random);
                Samples s = mixUnder(c.samples, c.label, mk.samples, below, random() % mk.samples.size());
                if (k % 3 == 2) s = mixUnder(s, c.label, noise, std::uniform_real_distribution<double>(6, 15)(random), random() % noise.size());
                s = colour(s, random);
                if (k % 2 == 1) s = telephone(s, kRate);
                currentPiece = pieceOf(&mk);
                currentBackground = familyOf(mk.category, mk.name);
                judge(s, &c.label, kVariedSpeech, kVariedPauses, out);
            }
            if (moreBackgrounds() > 0) {
                currentFitOnly = true;
                for (const auto& [shift, below] : {std::pair<std::size_t, double>{11, 6.0}, {13, 0.0}}) {
                    const Clip& mk = piece(shift);
                    currentPiece = pieceOf(&mk);
                    currentBackground = familyOf(mk.category, mk.name);
                    judge(mixUnder(c.samples, c.label, mk.samples, below, n * 389 + shift), &c.label,
                          below > 0 ? "speech, music 6 dB below" : "speech, music at equal level", "music between sentences", out);
                }
                if (moreBackgrounds() > 1) {
                    for (std::size_t k = 0; k < 3; ++k) {
                        const Clip& mk = piece(15 + 2 * k);
                        currentPiece = pieceOf(&mk);
                        currentBackground = familyOf(mk.category, mk.name);
                        Samples mixed = mixUnder(c.samples, c.label, mk.samples, 0, n * 421 + 97 * k);
                        if (k == 1) mixed = telephone(mixed, kRate);
                        if (k == 2) mixed = reverb(mixed, kRate);
                        judge(mixed, &c.label, "speech, music at equal level", "music between sentences", out);
                    }
                }
                currentPiece = -1;
                currentBackground = "noise/hum";
                judge(mixUnder(c.samples, c.label, humNoise, 6, n * 613), &c.label, "speech, white noise 6 dB below",
                      "noise between sentences", out);
                currentBackground = "noise/swelling noise";
                judge(mixUnder(c.samples, c.label, swellingNoise, 0, n * 827), &c.label, "speech, brown noise at equal level",
                      "noise between sentences", out);
                currentFitOnly = false;
            }
        }
    });
    const std::map<std::string, std::string> rows = {{"music", "instrumental music"}, {"noise", "noise"},
        {"tones", "tones"}, {"clapping", "clapping"}, {"singing", "singing"}, {"percussion", "pitched percussion"}};
    std::map<std::string, std::size_t> inCategory;
    for (const auto& other : others) tasks.push_back([&, clip = &other, index = inCategory[other.category]++](std::vector<Judged>& out) {
        const Clip& c = *clip;
        const std::string& row = rows.at(c.category);
        current = c.name;
        frameNetworks = fitting ? unheardBy(groupOf(c, index)) : 0;
        frameModel = model;
        currentClip = -1;
        currentPiece = pieceOf(&c);
        currentVoice.clear();
        currentBackground = familyOf(c.category, c.name);
        const auto tel = telephone(c.samples, kRate);
        judge(c.samples, nullptr, "", row, out);
        judge(tel, nullptr, "", row, out);
        judge(reverb(c.samples, kRate), nullptr, "", row, out);
        judge(reverb(tel, kRate), nullptr, "", row, out);
        if (part == "tune") {
            // Fitted on, reported nowhere: the sound played slower and faster (a lower and a
            // higher register, another tempo), timbres no source holds as it is. In the same row,
            // so that the row weighs as much as before.
            std::mt19937 random(static_cast<unsigned>(pieceOf(&c) * 13 + 5));
            currentFitOnly = true;
            judge(varispeed(c.samples, std::uniform_real_distribution<double>(0.7, 0.9)(random)), nullptr, "", row, out);
            judge(telephone(varispeed(c.samples, std::uniform_real_distribution<double>(1.12, 1.45)(random)), kRate), nullptr, "", row, out);
        }
        currentFitOnly = false;
    });
    std::vector<std::vector<Judged>> results(tasks.size());
    std::atomic<std::size_t> next{0}, done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < tasks.size();) {
                tasks[i](results[i]);
                if (verbose) std::fprintf(stderr, "\r%zu/%zu sources", ++done, tasks.size());
            }
        });
    }
    for (auto& w : workers) w.join();
    for (auto& r : results) out.insert(out.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
    for (auto& j : out) j.tune = part == "tune";
    if (verbose) std::fprintf(stderr, "\r%zu windows          \n", out.size());
    return out;
}

int report(const fs::path& corpus, const std::string& part) {
    // SPEECH_EVAL_FRAMES=1: the frame network's mean posterior alone decides.
    const bool frameOnly = std::getenv("SPEECH_EVAL_FRAMES") != nullptr;
    const auto start = std::chrono::steady_clock::now();
    const auto judged = build(corpus, part, true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::map<std::string, std::pair<std::size_t, std::size_t>> table;  // row: (speech called, windows)
    std::vector<std::string> order;
    for (const auto& j : judged) {
        if (j.fitOnly) continue;
        if (!table.count(j.row)) order.push_back(j.row);
        auto& [called, total] = table[j.row];
        called += (frameOnly ? j.features.frameSpeech : j.confidence) >= 0.5;
        ++total;
    }
    std::printf("Part \"%s\" (%zu windows of 1 s, speech called at confidence >= 0.5)\n\n", part.c_str(), judged.size());
    std::printf("| %-38s | %-20s | %7s |\n|%s|%s|%s|\n", "category", "speech called", "share", std::string(40, '-').c_str(),
                std::string(22, '-').c_str(), std::string(9, '-').c_str());
    for (const auto& row : order) {
        const auto [called, total] = table[row];
        std::printf("| %-38s | %8zu / %-9zu | %6.1f%% |\n", row.c_str(), called, total, 100.0 * double(called) / double(total));
    }
    std::printf("\n(made and classified in %.1f s)\n", seconds);
    if (std::getenv("SPEECH_EVAL_DETAIL")) {
        std::map<std::string, std::pair<std::size_t, std::size_t>> wrong;  // row / source: (wrong, windows)
        for (const auto& j : judged) {
            if (j.fitOnly) continue;
            auto& [bad, total] = wrong[j.row + " / " + j.source];
            bad += ((frameOnly ? j.features.frameSpeech : j.confidence) >= 0.5) != j.speech;
            ++total;
        }
        if (std::getenv("SPEECH_EVAL_WINDOWS")) {
            for (const auto& j : judged)
                std::printf("W\t%s\t%s\t%.1f\t%d\t%.3f\n", j.row.c_str(), j.source.c_str(), j.start, int(j.speech), j.confidence);
        }
        for (const auto& [name, counts] : wrong) {
            if (counts.first) std::printf("  %-70s %4zu / %zu wrong\n", name.c_str(), counts.first, counts.second);
        }
    }
    return 0;
}

// Writes `{v0, v1, ...}` for a generated model file.
template <typename T>
void writeList(std::ostream& out, const T* values, std::size_t count) {
    out << "{";
    for (std::size_t i = 0; i < count; ++i) out << (i ? ", " : "") << values[i];
    out << "}";
}

// A small network: standardised inputs, one hidden layer of tanh units, a logistic output.
struct Network {
    static constexpr std::size_t kInputs = SpeechClassifier::kInputs, kHidden = SpeechClassifier::kHidden;
    double mean[kInputs] = {}, scale[kInputs] = {};
    double w1[kHidden][kInputs] = {}, b1[kHidden] = {}, w2[kHidden] = {}, b2 = 0;
};

// The confidence as the classifier makes it (`ruled`: after `SpeechClassifier::plausibility`, and
// after `SpeechClassifier::likeness` in `regions` when there are some).
double confidenceOf(const std::vector<Network>& nets, const SpeechClassifier::Features& f, bool ruled = true,
                    const SpeechClassifier::SpeechRegions* regions = nullptr) {
    if (f.silent) return 0;
    constexpr std::size_t I = Network::kInputs, H = Network::kHidden;
    const auto in = f.inputs();
    double c = 0;
    for (const auto& net : nets) {
        double z = net.b2;
        for (std::size_t u = 0; u < H; ++u) {
            double a = net.b1[u];
            for (std::size_t k = 0; k < I; ++k) a += net.w1[u][k] * (in[k] - nets[0].mean[k]) * nets[0].scale[k];
            z += net.w2[u] * std::tanh(a);
        }
        c += 1 / (1 + std::exp(-z)) / double(nets.size());
    }
    if (!ruled) return c;
    return c * SpeechClassifier::plausibility(f) * (regions ? SpeechClassifier::likeness(f, *regions) : 1.0);
}

// Fits the networks on `judged`; the first network's mean and scale standardise the inputs of all.
// `drop` ("first-last,...") leaves inputs out, to compare cues.
struct FitSettings {
    std::string drop;       // inputs left out, "first-last,..."
    double decay = 1e-3;    // weight decay
    double equal = 3.5;     // extra weight of the equal-level rows
    double alarm = 18;      // extra weight of music and tones that are not speech
    std::size_t networks = SpeechClassifier::kNetworks;  // fitted from different starts, averaged
    int epochs = 200;
    unsigned seed = 0;      // another set of starting weights and batch orders (0: the usual)
    std::size_t hidden = SpeechClassifier::kHidden;  // hidden units in use (the rest held at zero)
    double dropout = 0;     // the chance that a window's frame posteriors are hidden (held at their mean) in a step
    // Within a row, every family (its voice, or else its background) weighs the same, so that no
    // family with many windows decides the fit; `balance=windows`: every window weighs the same.
    bool byFamily = true;
    // The tune part's windows are judged, for the fit, by frame networks fitted on halves of the
    // families (each window by the one that has heard neither its voice nor its background);
    // `bothHalves`: the fit has them and those judged by the frame networks of halves of the sources.
    bool familyHalves = false, bothHalves = false;
    // The region of speech (see `fitRegion`): the likeness falls from 1 at the `region` percentile
    // of the speech windows' own distances to 0 at `span` times it (region=0: none); `ridge` is
    // added to the covariance of the normal scores. `regions=2`: one region fitted on clean speech
    // and one on speech over a background; `regions=1`: one on all of it.
    double region = 99.5, span = 1.5, ridge = 0.05;
    std::size_t regions = SpeechClassifier::kRegionCount;
};

// "drop=34-40,45 decay=0.003 equal=2 alarm=8" (any of them, in any order).
FitSettings settingsFrom(const std::string& text) {
    FitSettings s;
    eachSetting(text, [&](const std::string& key, const std::string& value) {
        if (key == "drop") s.drop = value;
        else if (key == "decay") s.decay = std::stod(value);
        else if (key == "equal") s.equal = std::stod(value);
        else if (key == "alarm") s.alarm = std::stod(value);
        else if (key == "networks") s.networks = std::stoul(value);
        else if (key == "epochs") s.epochs = std::stoi(value);
        else if (key == "seed") s.seed = static_cast<unsigned>(std::stoul(value));
        else if (key == "dropout") s.dropout = std::stod(value);
        else if (key == "hidden") s.hidden = std::min<std::size_t>(std::stoul(value), SpeechClassifier::kHidden);
        else if (key == "balance") s.byFamily = value != "windows";
        else if (key == "region") s.region = std::stod(value);
        else if (key == "span") s.span = std::stod(value);
        else if (key == "ridge") s.ridge = std::stod(value);
        else if (key == "regions") s.regions = std::clamp<std::size_t>(std::stoul(value), 1, SpeechClassifier::kRegionCount);
        else if (key == "halves") s.familyHalves = value == "families" || value == "both", s.bothHalves = value == "both";
        else if (!key.empty()) std::fprintf(stderr, "unknown fit setting %s\n", key.c_str());
    });
    return s;
}

// The inputs that come from the frame networks' posteriors.
std::vector<std::size_t> posteriorInputs() {
    SpeechClassifier::Features f;
    f.frameSpeech = f.frameSpeechShare = f.frameSpeechHigh = f.frameSpeechLow = std::numeric_limits<double>::max();
    const auto in = f.inputs();
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < in.size(); ++k) if (in[k] == std::numeric_limits<double>::max()) at.push_back(k);
    return at;
}

std::vector<Network> fit(const std::vector<Judged>& judged, const FitSettings& settings, bool quiet = false) {
    const char* drop = settings.drop.empty() ? nullptr : settings.drop.c_str();
    constexpr std::size_t I = Network::kInputs, H = Network::kHidden;
    std::vector<std::array<double, I>> x;
    std::vector<double> y, weight;
    // A window's family within its row: its voice, or else its background.
    auto familyKey = [&](const Judged& j) { return j.row + "\n" + (j.voice.empty() ? j.background : j.voice); };
    std::map<std::string, double> rowCount, familyCount, rowFamilies;
    for (const auto& j : judged) {
        rowCount[j.row] += 1;
        if (settings.byFamily && !familyCount[familyKey(j)]++) rowFamilies[j.row] += 1;
    }
    for (const auto& j : judged) {
        if (j.features.silent) continue;  // silence is decided without the network
        x.push_back(j.features.inputs());
        y.push_back(j.speech ? 1 : 0);
        // Every row weighs about the same, false alarms of sounds that must never trigger more.
        double w = settings.byFamily ? 1000 / (rowFamilies[j.row] * familyCount[familyKey(j)]) : 1000 / rowCount[j.row];
        if (!j.speech) w *= (j.row == "singing" || j.row == "pitched percussion") ? 2 : (j.row.find("music") != std::string::npos || j.row == "tones") ? settings.alarm : 4;
        if (j.row.find("equal") != std::string::npos) w *= settings.equal;
        weight.push_back(w);
    }
    const std::size_t E = settings.networks;
    std::vector<Network> nets(E);
    Network& net0 = nets[0];
    for (std::size_t k = 0; k < I; ++k) {
        double m = 0, v = 0;
        for (const auto& r : x) m += r[k];
        m /= double(x.size());
        for (const auto& r : x) v += (r[k] - m) * (r[k] - m);
        net0.mean[k] = m;
        net0.scale[k] = 1 / std::sqrt(v / double(x.size()) + 1e-12);
    }
    // Inputs left out are held at their mean.
    std::vector<char> dropped(I, 0);
    if (drop) {
        for (const char* p = drop; *p;) {
            char* end;
            const long first = std::strtol(p, &end, 10);
            long last = first;
            if (*end == '-') last = std::strtol(end + 1, &end, 10);
            for (long k = first; k <= last && k < long(I); ++k) dropped[std::size_t(k)] = 1;
            p = *end ? end + 1 : end;
        }
        for (std::size_t k = 0; k < I; ++k) if (dropped[k]) net0.scale[k] = 0;
    }
    for (auto& r : x) for (std::size_t k = 0; k < I; ++k) r[k] = (r[k] - net0.mean[k]) * net0.scale[k];
    // A few networks from different starts, side by side unless `quiet`; the confidence is their mean.
    auto fitOne = [&](std::size_t e) {
    Network& net = nets[e];
    std::mt19937 random(static_cast<unsigned>(e + 1) + 7919 * settings.seed);
    std::normal_distribution<double> normal(0, 1);
    for (auto& row : net.w1) for (double& w : row) w = normal(random) / std::sqrt(double(I));
    for (double& w : net.w2) w = normal(random) / std::sqrt(double(H));
    // Units past `hidden` start at zero, and so stay: their gradients are zero.
    for (std::size_t u = settings.hidden; u < H; ++u) {
        std::fill(std::begin(net.w1[u]), std::end(net.w1[u]), 0.0);
        net.w2[u] = 0;
    }
    // Adam on the weighted cross-entropy, in mini-batches, with a little weight decay.
    const std::size_t P = H * I + H + H + 1;
    std::vector<double> m(P), v(P), g(P);
    auto params = [&](std::size_t p) -> double& {
        if (p < H * I) return net.w1[p / I][p % I];
        p -= H * I;
        if (p < H) return net.b1[p];
        p -= H;
        if (p < H) return net.w2[p];
        return net.b2;
    };
    std::vector<std::size_t> index(x.size());
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
    const double rate = 0.003, decay = settings.decay;
    const std::vector<std::size_t> posteriors = posteriorInputs();
    std::bernoulli_distribution hidden(settings.dropout);
    std::size_t step = 0;
    for (int epoch = 0; epoch < settings.epochs; ++epoch) {
        std::shuffle(index.begin(), index.end(), random);
        double loss = 0, total = 0;
        for (std::size_t first = 0; first < index.size(); first += 256) {
            std::fill(g.begin(), g.end(), 0.0);
            double batchWeight = 0;
            for (std::size_t b = first; b < std::min(index.size(), first + 256); ++b) {
                std::array<double, I> in = x[index[b]];
                if (settings.dropout > 0 && hidden(random)) for (std::size_t k : posteriors) in[k] = 0;
                double h[H], z = net.b2;
                for (std::size_t u = 0; u < H; ++u) {
                    double a = net.b1[u];
                    for (std::size_t k = 0; k < I; ++k) a += net.w1[u][k] * in[k];
                    h[u] = std::tanh(a);
                    z += net.w2[u] * h[u];
                }
                const double p = 1 / (1 + std::exp(-z)), t = y[index[b]], w = weight[index[b]];
                loss -= w * (t * std::log(p + 1e-12) + (1 - t) * std::log(1 - p + 1e-12));
                total += w;
                batchWeight += w;
                const double dz = w * (p - t);
                g[P - 1] += dz;
                for (std::size_t u = 0; u < H; ++u) {
                    g[H * I + H + u] += dz * h[u];
                    const double da = dz * net.w2[u] * (1 - h[u] * h[u]);
                    g[H * I + u] += da;
                    for (std::size_t k = 0; k < I; ++k) g[u * I + k] += da * in[k];
                }
            }
            ++step;
            for (std::size_t p = 0; p < P; ++p) {
                const double grad = g[p] / batchWeight + decay * params(p);
                m[p] = 0.9 * m[p] + 0.1 * grad;
                v[p] = 0.999 * v[p] + 0.001 * grad * grad;
                const double mh = m[p] / (1 - std::pow(0.9, double(step))), vh = v[p] / (1 - std::pow(0.999, double(step)));
                params(p) -= rate * mh / (std::sqrt(vh) + 1e-8);
            }
        }
        if (epoch % 10 == 0 && !quiet) std::fprintf(stderr, "network %zu, epoch %d: loss %.4f\n", e, epoch, loss / total);
    }
    };
    if (quiet) {
        for (std::size_t e = 0; e < E; ++e) fitOne(e);
    } else {
        std::vector<std::thread> workers;
        for (std::size_t e = 0; e < E; ++e) workers.emplace_back(fitOne, e);
        for (auto& w : workers) w.join();
    }
    return nets;
}

// The inverse normal distribution, by bisection (only the tool needs it).
double normalScore(double p) {
    double low = -10, high = 10;
    for (int i = 0; i < 100; ++i) {
        const double mid = (low + high) / 2;
        (0.5 * std::erfc(-mid / std::numbers::sqrt2) < p ? low : high) = mid;
    }
    return (low + high) / 2;
}

// The region of speech of the speech windows of `judged` that `counts` takes (none with
// settings.region = 0): each input's quantiles at the probabilities (i + 0.5) / knots, the mean and
// the inverse covariance of the normal scores (with `ridge` on the diagonal; an input that speech
// holds at one value counts nowhere), and the likeness ramp read off the windows' own distances.
SpeechClassifier::SpeechRegion fitRegion(const std::vector<Judged>& judged, const FitSettings& settings,
                                         const std::function<bool(const Judged&)>& counts) {
    constexpr std::size_t I = SpeechClassifier::kInputs, K = SpeechClassifier::kRegionKnots;
    SpeechClassifier::SpeechRegion r;
    if (settings.region <= 0) return r;
    std::vector<std::array<double, I>> x;
    for (const auto& j : judged) {
        if (j.speech && !j.fitOnly && !j.features.silent && counts(j)) x.push_back(j.features.inputs());
    }
    if (x.size() < 2 * I) return r;
    const double n = double(x.size());
    for (std::size_t i = 0; i < K; ++i) r.scores[i] = normalScore((double(i) + 0.5) / double(K));
    std::vector<char> flat(I, 0);
    std::vector<double> v(x.size());
    for (std::size_t k = 0; k < I; ++k) {
        for (std::size_t i = 0; i < x.size(); ++i) v[i] = x[i][k];
        std::sort(v.begin(), v.end());
        for (std::size_t q = 0; q < K; ++q) {
            const double at = (double(q) + 0.5) / double(K) * (n - 1);
            const std::size_t below = std::size_t(at);
            const double t = at - double(below);
            r.knots[k][q] = below + 1 < v.size() ? v[below] + t * (v[below + 1] - v[below]) : v[below];
        }
        flat[k] = r.knots[k].front() == r.knots[k].back();
    }
    // The scores (the mean still 0), their mean and covariance.
    std::vector<std::array<double, I>> z(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) z[i] = SpeechClassifier::regionScores(x[i], r);
    std::array<double, I> mean{};
    for (const auto& row : z) for (std::size_t k = 0; k < I; ++k) mean[k] += row[k] / n;
    std::vector<double> a(I * 2 * I, 0.0);  // [covariance | identity], inverted in place by Gauss-Jordan
    for (const auto& row : z) {
        for (std::size_t i = 0; i < I; ++i) {
            for (std::size_t k = 0; k < I; ++k) a[i * 2 * I + k] += (row[i] - mean[i]) * (row[k] - mean[k]) / n;
        }
    }
    for (std::size_t i = 0; i < I; ++i) {
        if (flat[i]) for (std::size_t k = 0; k < I; ++k) a[i * 2 * I + k] = a[k * 2 * I + i] = 0;
        a[i * 2 * I + i] += flat[i] ? 1 : settings.ridge;
        a[i * 2 * I + I + i] = 1;
    }
    for (std::size_t c = 0; c < I; ++c) {
        std::size_t pivot = c;
        for (std::size_t i = c + 1; i < I; ++i) if (std::abs(a[i * 2 * I + c]) > std::abs(a[pivot * 2 * I + c])) pivot = i;
        for (std::size_t k = 0; k < 2 * I; ++k) std::swap(a[c * 2 * I + k], a[pivot * 2 * I + k]);
        const double d = a[c * 2 * I + c];
        for (std::size_t k = 0; k < 2 * I; ++k) a[c * 2 * I + k] /= d;
        for (std::size_t i = 0; i < I; ++i) {
            if (i == c) continue;
            const double f = a[i * 2 * I + c];
            if (f != 0) for (std::size_t k = 0; k < 2 * I; ++k) a[i * 2 * I + k] -= f * a[c * 2 * I + k];
        }
    }
    for (std::size_t i = 0; i < I; ++i) {
        for (std::size_t k = 0; k < I; ++k) r.precision[i * I + k] = flat[i] || flat[k] ? 0 : a[i * 2 * I + I + k];
    }
    for (std::size_t k = 0; k < I; ++k) r.mean[k] = flat[k] ? 0 : mean[k];
    std::vector<double> d(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) d[i] = SpeechClassifier::distanceFromSpeech(x[i], r);
    std::sort(d.begin(), d.end());
    r.near = d[std::min(d.size() - 1, std::size_t(settings.region / 100 * (n - 1)))];
    r.far = r.near * settings.span;
    return r;
}

// The regions of speech: with settings.regions = 2 one of clean speech (wideband, telephone band,
// in a room) and one of speech over a background, otherwise one of all of it.
SpeechClassifier::SpeechRegions fitRegions(const std::vector<Judged>& judged, const FitSettings& settings) {
    SpeechClassifier::SpeechRegions regions{};
    if (settings.regions < 2) {
        regions[0] = fitRegion(judged, settings, [](const Judged&) { return true; });
        return regions;
    }
    auto clean = [](const Judged& j) { return j.row.rfind("clean speech", 0) == 0; };
    regions[0] = fitRegion(judged, settings, clean);
    regions[1] = fitRegion(judged, settings, [&](const Judged& j) { return !clean(j); });
    return regions;
}

// SPEECH_EVAL_FITS: fit settings (see `settingsFrom`) separated by ';', each of them judged in turn;
// one empty setting (the defaults) when it is not set.
std::vector<std::string> fitSettingsList() {
    const std::string fits = std::getenv("SPEECH_EVAL_FITS") ? std::getenv("SPEECH_EVAL_FITS") : "";
    std::vector<std::string> list;
    for (std::size_t from = 0;;) {
        const std::size_t to = std::min(fits.find(';', from), fits.size());
        list.push_back(fits.substr(from, to - from));
        if (to >= fits.size()) return list;
        from = to + 1;
    }
}

std::vector<Judged> familyFitWindows(const fs::path& corpus, const std::function<bool(const std::string&)>& leftOut,
                                     const fs::path& cached, const std::vector<Judged>& windows, bool verbose);

int train(const fs::path& corpus, const fs::path& target) {
    // The first fit's settings say how the frames of the windows to fit on are judged.
    const std::vector<std::string> fitList = fitSettingsList();
    const FitSettings first = settingsFrom(fitList.front());
    std::vector<Judged> judged;
    if (!first.familyHalves || first.bothHalves) judged = build(corpus, "tune", true, true);
    if (first.familyHalves) {
        auto more = familyFitWindows(corpus, {}, {}, {}, true);
        judged.insert(judged.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    if (std::getenv("SPEECH_EVAL_QUANTILES")) {
        constexpr std::size_t I = Network::kInputs;
        std::vector<std::array<double, I>> x;
        std::vector<double> y;
        for (const auto& j : judged) {
            if (j.features.silent) continue;
            x.push_back(j.features.inputs());
            y.push_back(j.speech ? 1 : 0);
        }
        // Where each input lies for speech and for the rest: 2nd, 10th, 50th, 90th and 98th percentiles.
        for (int speech = 1; speech >= 0; --speech) {
            std::fprintf(stderr, "%s:\n", speech ? "speech" : "other");
            for (std::size_t k = 0; k < I; ++k) {
                std::vector<double> v;
                for (std::size_t i = 0; i < x.size(); ++i) if (y[i] == speech) v.push_back(x[i][k]);
                std::sort(v.begin(), v.end());
                std::fprintf(stderr, "  %2zu:", k);
                for (double q : {0.02, 0.1, 0.5, 0.9, 0.98}) std::fprintf(stderr, " %8.3f", v[std::size_t(q * double(v.size() - 1))]);
                std::fprintf(stderr, "\n");
            }
        }
        return 0;
    }
    // With SPEECH_EVAL_HOLDOUT, every third speech clip and other sound is left out of a fit and
    // judged by it, in three folds: changes can be compared without the eval part.
    // SPEECH_EVAL_FITS may give several fit settings (see `settingsFrom`), separated by ';'.
    if (std::getenv("SPEECH_EVAL_HOLDOUT")) {
        for (const std::string& fitting : fitList) {
            std::map<std::string, std::pair<std::size_t, std::size_t>> table;
            for (int fold = 0; fold < 3; ++fold) {
                auto held = [&](int i) { return i >= 0 && i % 3 == fold; };
                std::vector<Judged> kept, heldOut;
                for (const auto& j : judged) {
                    if (!held(j.clip) && !held(j.piece)) kept.push_back(j);
                    else if ((j.clip < 0 || held(j.clip)) && (j.piece < 0 || held(j.piece))) heldOut.push_back(j);
                }
                const FitSettings settings = settingsFrom(fitting);
                const auto nets = fit(kept, settings);
                const auto regions = fitRegions(kept, settings);
                for (const auto& j : heldOut) {
                    if (j.fitOnly) continue;
                    auto& [called, total] = table[j.row];
                    called += confidenceOf(nets, j.features, true, &regions) >= 0.5;
                    ++total;
                }
            }
            std::printf("held out, fitted with \"%s\":\n", fitting.c_str());
            for (const auto& [row, counts] : table)
                std::printf("| %-38s | %8zu / %-9zu | %6.1f%% |\n", row.c_str(), counts.first, counts.second,
                            100.0 * double(counts.first) / double(counts.second));
            std::fflush(stdout);
        }
        return 0;
    }
    const auto nets = fit(judged, first);
    const auto regions = fitRegions(judged, first);
    constexpr std::size_t I = Network::kInputs, H = Network::kHidden, E = SpeechClassifier::kNetworks;
    const Network& net0 = nets[0];
    std::ofstream out(target);
    out.precision(9);
    out << "// Fitted by tools/speech-eval (speech_eval train) on the tune part of the evaluation set.\n";
    out << "// Inputs are standardised (x - mean) * scale, then one tanh layer and a logistic output.\n";
    auto list = [&](const auto* values, std::size_t count) { writeList(out, values, count); };
    out << "constexpr double kInputMean[" << I << "] = ";
    list(net0.mean, I);
    out << ";\nconstexpr double kInputScale[" << I << "] = ";
    list(net0.scale, I);
    out << ";\nconstexpr double kHiddenWeights[" << E << "][" << H << "][" << I << "] = {\n";
    for (const auto& net : nets) {
        out << "  {\n";
        for (std::size_t u = 0; u < H; ++u) {
            out << "    ";
            list(net.w1[u], I);
            out << ",\n";
        }
        out << "  },\n";
    }
    out << "};\nconstexpr double kHiddenBias[" << E << "][" << H << "] = {\n";
    for (const auto& net : nets) {
        out << "    ";
        list(net.b1, H);
        out << ",\n";
    }
    out << "};\nconstexpr double kOutputWeights[" << E << "][" << H << "] = {\n";
    for (const auto& net : nets) {
        out << "    ";
        list(net.w2, H);
        out << ",\n";
    }
    out << "};\nconstexpr double kOutputBias[" << E << "] = {";
    for (std::size_t e = 0; e < E; ++e) out << (e ? ", " : "") << nets[e].b2;
    out << "};\n";
    out << "// Where speech lies (SpeechClassifier::SpeechRegion), fitted on the same speech windows: clean,\n";
    out << "// and over a background.\n";
    for (std::size_t k = 0; k < regions.size(); ++k) {
        const auto& region = regions[k];
        out << "constexpr SpeechClassifier::SpeechRegion kRegion" << k << "{\n  {{\n";
        for (const auto& knots : region.knots) {
            out << "    {";
            list(knots.data(), knots.size());
            out << "},\n";
        }
        out << "  }},\n  {";
        list(region.scores.data(), region.scores.size());
        out << "},\n  {";
        list(region.mean.data(), region.mean.size());
        out << "},\n  {";
        list(region.precision.data(), region.precision.size());
        out << "},\n  " << region.near << ", " << region.far << "};\n";
    }
    out << "constexpr SpeechClassifier::SpeechRegions kRegions{{";
    for (std::size_t k = 0; k < regions.size(); ++k) out << (k ? ", " : "") << "kRegion" << k;
    out << "}};\n";
    std::fprintf(stderr, "wrote %s\n", target.c_str());
    return 0;
}


// Clean speech at peak levels from 0 to -60 dBFS, wideband and telephone band: what is found of
// the speech windows and the false alarms in the pauses, per level.
int levels(const fs::path& corpus, const std::string& part) {
    const auto speech = folder(corpus / part, "speech");
    const double peaks[] = {0, -10, -20, -30, -40, -45, -50, -55, -60};
    constexpr std::size_t L = std::size(peaks);
    std::vector<std::vector<Judged>> judged(L);
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < 3; ++t) {
        workers.emplace_back([&, t] {
            for (std::size_t l = t; l < L; l += 3) {
                for (const auto& c : speech) {
                    float top = 0;
                    for (float v : c.samples) top = std::max(top, std::fabs(v));
                    Samples s = c.samples;
                    const auto gain = static_cast<float>(std::pow(10.0, peaks[l] / 20) / std::max(top, 1e-9f));
                    for (float& v : s) v *= gain;
                    current = c.name;
                    judge(s, &c.label, "speech", "pauses", judged[l]);
                    judge(telephone(s, kRate), &c.label, "speech", "pauses", judged[l]);
                }
            }
        });
    }
    for (auto& w : workers) w.join();
    std::printf("Clean speech of part \"%s\" by peak level (wideband and telephone band)\n\n", part.c_str());
    std::printf("| peak, dBFS | speech found         |   share | pauses called speech |\n|---|---|---|---|\n");
    for (std::size_t l = 0; l < L; ++l) {
        std::size_t found = 0, windows = 0, alarms = 0, pauses = 0;
        for (const auto& j : judged[l]) {
            const bool called = j.confidence >= 0.5;
            if (j.speech) found += called, ++windows;
            else alarms += called, ++pauses;
        }
        std::printf("| %10.0f | %8zu / %-9zu | %6.1f%% | %8zu / %-9zu |\n", peaks[l], found, windows,
                    100.0 * double(found) / double(std::max<std::size_t>(windows, 1)), alarms, pauses);
    }
    return 0;
}

// Leaves whole families out: every voice, every family of music, singing and percussion, every kind of
// noise and tone is held out in turn, and its windows (alone, and for voices and backgrounds, in
// every mix it is in) are judged by window networks fitted without any window it is in. The
// families are dealt into folds, a fold's families left out together. Both parts are pooled. The
// windows of a fold (`perFold`, the same for all folds when empty) were judged by frame networks
// fitted without the fold's families, or by those in use (a tune source by the one that has not
// heard it, an eval source by both, which have heard neither); `all` has every window in the
// same order, and tells what each one is.
std::size_t foldCount() { return std::getenv("SPEECH_EVAL_FOLDS") ? std::stoul(std::getenv("SPEECH_EVAL_FOLDS")) : 5; }

// The fold of every family, voices and the other sounds dealt round the folds kind by kind.
std::map<std::string, std::size_t> foldsOf(const std::vector<Judged>& all, std::size_t folds) {
    std::map<std::string, std::vector<std::string>> byKind;
    {
        std::map<std::string, int> seen;
        for (const auto& j : all) {
            for (const std::string* f : {&j.voice, &j.background}) {
                if (!f->empty() && !seen[*f]++) byKind[f->substr(0, f->find('/'))].push_back(*f);
            }
        }
    }
    std::map<std::string, std::size_t> foldOf;
    std::size_t shift = 0;
    for (auto& [kind, names] : byKind) {
        std::sort(names.begin(), names.end());
        for (std::size_t i = 0; i < names.size(); ++i) foldOf[names[i]] = (i + shift) % folds;
        shift += names.size();
    }
    return foldOf;
}

// `familyFits`: the windows a fit with `halves=families` fits on, for each fold (or one for all
// folds), in place of the fold's own.
void leaveFamiliesOut(const std::vector<Judged>& all, const std::vector<std::vector<Judged>>& perFold,
                      const std::vector<std::vector<Judged>>& familyFits, const std::string& fitting) {
    const std::size_t folds = foldCount();
    // Two networks of 100 epochs a fold unless the fit settings say otherwise.
    const FitSettings settings = settingsFrom("networks=2 epochs=100 " + fitting);
    std::map<std::string, std::size_t> foldOf = foldsOf(all, folds);
    auto inFold = [&](const std::string& family, std::size_t fold) { return !family.empty() && foldOf[family] == fold; };
    // The confidence of each window from the fold that left out its voice, and from the one that left out its background.
    std::vector<double> byVoice(all.size(), -1), byBackground(all.size(), -1);
    std::vector<double> voiceNetworks(all.size(), -1), backgroundNetworks(all.size(), -1);  // the same before the rules
    std::vector<const Judged*> judgedBy(all.size(), nullptr);  // the window as the fold that left out its voice (or its background) made it
    {
        std::vector<std::thread> workers;
        const std::size_t threads = std::min<std::size_t>(folds, 5);
        for (std::size_t t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (std::size_t fold = t; fold < folds; fold += threads) {
                    const std::vector<Judged>& windows = perFold.empty() ? all : perFold[fold];
                    const std::vector<Judged>& byFamilies = familyFits.empty() ? windows : familyFits[familyFits.size() == 1 ? 0 : fold];
                    std::vector<Judged> kept;
                    auto keep = [&](const std::vector<Judged>& from, bool tuneOnly) {
                        for (const auto& j : from) {
                            if ((!tuneOnly || j.tune) && !inFold(j.voice, fold) && !inFold(j.background, fold)) kept.push_back(j);
                        }
                    };
                    keep(settings.familyHalves && !settings.bothHalves ? byFamilies : windows, false);
                    if (settings.bothHalves) keep(byFamilies, true);
                    const auto nets = fit(kept, settings, true);
                    const auto regions = fitRegions(kept, settings);
                    for (std::size_t i = 0; i < all.size(); ++i) {
                        const auto& features = windows[i].features;
                        const bool voiceHeldOut = inFold(all[i].voice, fold), backgroundHeldOut = inFold(all[i].background, fold);
                        if (voiceHeldOut || (all[i].voice.empty() && backgroundHeldOut)) judgedBy[i] = &windows[i];
                        if (!voiceHeldOut && !backgroundHeldOut) continue;
                        const double networks = confidenceOf(nets, features, false);
                        const double ruled = networks * SpeechClassifier::plausibility(features) * SpeechClassifier::likeness(features, regions);
                        if (voiceHeldOut) voiceNetworks[i] = networks, byVoice[i] = ruled;
                        if (backgroundHeldOut) backgroundNetworks[i] = networks, byBackground[i] = ruled;
                    }
                    std::fprintf(stderr, "fold %zu fitted on %zu windows\n", fold, kept.size());
                }
            });
        }
        for (auto& w : workers) w.join();
    }
    // SPEECH_EVAL_DUMP=<file>: every window's row, source, families, truth, confidences from the
    // folds that left out its voice and its background, the same before `SpeechClassifier::plausibility`,
    // level and network inputs (as the fold that left out its voice, or its background, measured
    // them), one a line
    // (tab-separated), to study a cue outside the tool. With several fits the first writes
    // <file>, the second <file>.2 and so on.
    if (const char* dump = std::getenv("SPEECH_EVAL_DUMP")) {
        static int dumped = 0;
        ++dumped;
        std::ofstream out(std::string(dump) + (dumped > 1 ? "." + std::to_string(dumped) : ""));
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Judged& j = all[i];
            out << j.row << (j.fitOnly ? " (played faster or slower, fitted on only)" : "") << '\t' << j.source << '\t' << j.voice << '\t' << j.background << '\t' << j.speech << '\t'
                << byVoice[i] << '\t' << byBackground[i] << '\t' << voiceNetworks[i] << '\t' << backgroundNetworks[i]
                << '\t' << j.features.levelDB;
            for (double x : (judgedBy[i] ? judgedBy[i] : &j)->features.inputs()) out << '\t' << x;
            out << '\n';
        }
    }
    struct Count {
        std::size_t called = 0, total = 0;
        void add(bool c) { called += c, ++total; }
        double share() const { return total ? 100.0 * double(called) / double(total) : -1; }
        std::string text() const {
            if (!total) return "-";
            char b[48];
            std::snprintf(b, sizeof b, "%.1f%% (%zu/%zu)", share(), called, total);
            return b;
        }
    };
    enum Column { kClean, kMusic6, kNoise6, kMusic0, kNoise0, kPauses, kAlone, kColumns };
    std::map<std::string, std::array<Count, kColumns>> table;
    std::map<std::string, Count> overall;  // false alarms pooled over kinds
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Judged& j = all[i];
        const bool six = j.row.find("6 dB below") != std::string::npos, equal = j.row.find("equal level") != std::string::npos;
        const bool noise = j.background.rfind("noise/", 0) == 0;
        auto columnOf = [&]() -> int {
            if (!j.speech) return j.voice.empty() ? kAlone : kPauses;
            if (j.background.empty()) return kClean;
            if (six) return noise ? kNoise6 : kMusic6;
            if (equal) return noise ? kNoise0 : kMusic0;
            return -1;  // the tune part's music 3 dB below
        };
        const int column = j.fitOnly || j.row == kVariedSpeech || j.row == kVariedPauses ? -1 : columnOf();
        if (column < 0) continue;
        if (!j.voice.empty()) table[j.voice][column].add(byVoice[i] >= 0.5);
        if (!j.background.empty()) {
            const bool called = byBackground[i] >= 0.5;
            table[j.background][column].add(called);
            if (column == kAlone) overall[j.background.substr(0, j.background.find('/'))].add(called);
        }
    }
    // Voices, worst first (by their lowest share of speech found).
    std::vector<std::pair<double, std::string>> voices, others;
    for (const auto& [family, counts] : table) {
        if (family.rfind("voice/", 0) == 0) {
            double worst = 100;
            for (int c = kClean; c <= kNoise0; ++c) if (counts[c].total) worst = std::min(worst, counts[c].share());
            voices.push_back({worst, family});
        } else {
            others.push_back({-counts[kAlone].share(), family});
        }
    }
    std::sort(voices.begin(), voices.end());
    std::sort(others.begin(), others.end());
    std::printf("Leave one family out: %zu windows of both parts, %zu folds, window networks%s fitted without the fold's families "
                "(%zu networks, %d epochs)\n\n", all.size(), folds, perFold.empty() ? "" : " and frame networks", settings.networks,
                settings.epochs);
    std::printf("Voices (speech found), worst first:\n\n| voice | clean | music 6 dB below | noise 6 dB below | music at equal level | noise at equal level | pauses called speech |\n|---|---|---|---|---|---|---|\n");
    for (const auto& [worst, family] : voices) {
        const auto& c = table[family];
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", family.c_str() + 6, c[kClean].text().c_str(), c[kMusic6].text().c_str(),
                    c[kNoise6].text().c_str(), c[kMusic0].text().c_str(), c[kNoise0].text().c_str(), c[kPauses].text().c_str());
    }
    std::printf("\nOther sounds (called speech alone; speech found over them), worst first:\n\n| family | alone called speech | speech over it, 6 dB below | at equal level | between sentences called speech |\n|---|---|---|---|---|\n");
    for (const auto& [negative, family] : others) {
        const auto& c = table[family];
        std::printf("| %s | %s | %s | %s | %s |\n", family.c_str(), c[kAlone].text().c_str(),
                    (c[kMusic6].total ? c[kMusic6] : c[kNoise6]).text().c_str(), (c[kMusic0].total ? c[kMusic0] : c[kNoise0]).text().c_str(),
                    c[kPauses].text().c_str());
    }
    std::printf("\nFalse alarms pooled by kind:\n\n");
    Count sounds;
    for (const auto& [kind, c] : overall) {
        std::printf("- %s: %s\n", kind.c_str(), c.text().c_str());
        if (kind != "singing" && kind != "percussion") sounds.called += c.called, sounds.total += c.total;
    }
    std::printf("- instrumental music, synthesisers, noise, tones and clapping together: %s\n", sounds.text().c_str());
    // In one line: the worst voice of each column, the families over 2 %, the pooled false alarms.
    std::printf("\nIn short (\"%s\"): worst voice", fitting.c_str());
    const char* columns[] = {"clean", "music -6", "noise -6", "music =0", "noise =0"};
    for (int c = kClean; c <= kNoise0; ++c) {
        double worst = 101;
        std::string who;
        for (const auto& [family, counts] : table) {
            if (family.rfind("voice/", 0) == 0 && counts[c].total && counts[c].share() < worst) worst = counts[c].share(), who = family.substr(6);
        }
        std::printf("%s %s %.1f (%s)", c == kClean ? "" : ",", columns[c], worst, who.c_str());
    }
    std::size_t over = 0;
    std::string overList;
    for (const auto& [negative, family] : others) {
        const std::string kind = family.substr(0, family.find('/'));
        if (kind == "singing" || kind == "percussion" || -negative <= 2) continue;
        ++over;
        char b[96];
        std::snprintf(b, sizeof b, "%s%s %.1f", overList.empty() ? "" : ", ", family.c_str(), -negative);
        overList += b;
    }
    std::printf("; %zu families over 2 %% (%s); together %.1f %%, singing %.1f %%, percussion %.1f %%\n", over, overList.c_str(),
                sounds.share(), overall["singing"].share(), overall["percussion"].share());
}

// The frame network: fitted on every frame of the tune part's sounds, speech frames labelled by the
// clean source's activity, with more music under the voices at random levels and offsets.
struct FrameStream {
    std::vector<float> features;  // kFrameFeatures per frame
    const std::vector<char>* label = nullptr;
    float speechWeight = 1, otherWeight = 1;
    std::size_t group = 0;  // its group: the frame networks that are fitted on it (see `hears`)
};

struct FrameNetwork {
    static constexpr std::size_t F = SpeechClassifier::kFrameFeatures, I = SpeechClassifier::kFrameInputs,
                                 H = SpeechClassifier::kFrameHidden, H2 = SpeechClassifier::kFrameHidden2;
    static constexpr std::size_t P = H * I + H + H2 * H + H2 + H2 + 1;
    std::vector<float> params = std::vector<float>(P);
    float* w1() { return params.data(); }
    float* b1() { return w1() + H * I; }
    float* w2() { return b1() + H; }
    float* b2() { return w2() + H2 * H; }
    float* w3() { return b2() + H2; }
    float& b3() { return params[P - 1]; }
};

// Fitted frame networks, with the standardisation of their inputs.
struct FrameFit {
    std::array<double, FrameNetwork::F> mean{}, scale{};
    std::vector<FrameNetwork> nets;
};

// Fits the frame networks on the tune part, leaving out every stream that holds a family
// `leftOut` names (as voice or background; an empty function leaves none out). `byFamily`: the
// networks are fitted on halves of the families (see `groupsOf`) instead of halves of the sources.
FrameFit fitFrames(const fs::path& corpus, const std::function<bool(const std::string&)>& leftOut, bool verbose,
                   bool byFamily = false) {
    constexpr std::size_t F = FrameNetwork::F, I = FrameNetwork::I, H = FrameNetwork::H, H2 = FrameNetwork::H2,
                          P = FrameNetwork::P;
    constexpr std::size_t C = SpeechClassifier::kFrameContext, S = SpeechClassifier::kFrameStride,
                          D = SpeechClassifier::kFrameDelay;
    const fs::path root = corpus / "tune";
    const auto speech = folder(root, "speech");
    std::vector<Clip> others;
    for (const char* category : {"music", "singing", "percussion", "clapping"}) {
        for (auto& c : folder(root, category)) others.push_back(std::move(c));
    }
    for (auto& c : madeHere("tune")) others.push_back(std::move(c));
    std::vector<const Clip*> music;
    for (const auto& c : others) if (c.category == "music") music.push_back(&c);
    const Samples noise = pink(kRate, 37, 7);
    const Groups groupOf = groupsOf(speech, others, byFamily);

    // What to render: each job makes one stream. The random choices are made here, in order.
    struct Job {
        std::function<Samples()> make;
        const std::vector<char>* label;
        float speechWeight, otherWeight;
        std::size_t group;
        std::string voice, background;  // families, see `familyOf`
    };
    std::vector<Job> jobs;
    std::mt19937 random(2718);
    constexpr float kMusicWeight = 3, kHardWeight = 2;
    for (std::size_t n = 0; n < speech.size(); ++n) {
        const Clip* clip = &speech[n];
        const auto* label = &clip->label;
        const std::size_t h = groupOf(*clip, n);
        const std::string voice = familyOf("speech", clip->name);
        std::vector<const Clip*> own;
        for (std::size_t i = 0; i < music.size(); ++i) if (groupOf(*music[i], i) == h) own.push_back(music[i]);
        jobs.push_back({[clip] { return clip->samples; }, label, 1, 1, h, voice, ""});
        jobs.push_back({[clip] { return telephone(clip->samples, kRate); }, label, 1, 1, h, voice, ""});
        jobs.push_back({[clip] { return reverb(clip->samples, kRate); }, label, 1, 1, h, voice, ""});
        jobs.push_back({[clip] { return reverb(telephone(clip->samples, kRate), kRate); }, label, 1, 1, h, voice, ""});
        for (int k = 0; k < 12; ++k) {
            const Clip* m = own[std::uniform_int_distribution<std::size_t>(0, own.size() - 1)(random)];
            const double below = std::uniform_real_distribution<double>(-3, 10)(random);
            const std::size_t offset = random() % m->samples.size();
            const bool tel = k % 2 == 1, room = k % 4 == 3;
            // Two mixes in three have the piece played faster or slower: instruments, registers
            // and tempi the pieces do not hold.
            const double speed = k % 3 == 0 ? 1 : std::exp(std::uniform_real_distribution<double>(-0.35, 0.35)(random));
            jobs.push_back({[clip, m, below, offset, tel, room, speed] {
                                Samples s = speed == 1 ? mixUnder(clip->samples, clip->label, m->samples, below, offset)
                                                       : mixUnder(clip->samples, clip->label, varispeed(m->samples, speed), below, offset);
                                if (tel) s = telephone(s, kRate);
                                return room ? reverb(s, kRate) : s;
                            },
                            label, 1, kMusicWeight, h, voice, familyOf(m->category, m->name)});
        }
        // SPEECH_EVAL_HARD_MIXES=<n>: n more mixes with a piece from 3 dB below to 3 dB above
        // the voice, drawn from a generator of their own so that the other mixes stay as they are.
        std::mt19937 hardRandom(static_cast<unsigned>(n * 31 + 7));
        for (int k = 0; k < hardMixes(); ++k) {
            const Clip* m = own[std::uniform_int_distribution<std::size_t>(0, own.size() - 1)(hardRandom)];
            const double below = std::uniform_real_distribution<double>(-3, 3)(hardRandom);
            const std::size_t offset = hardRandom() % m->samples.size();
            const bool tel = k % 2 == 1;
            jobs.push_back({[clip, m, below, offset, tel] {
                                Samples s = mixUnder(clip->samples, clip->label, m->samples, below, offset);
                                return tel ? telephone(s, kRate) : s;
                            },
                            label, 1, kMusicWeight, h, voice, familyOf(m->category, m->name)});
        }
        for (double below : {0.0, 6.0}) {
            const std::size_t offset = random() % noise.size();
            const bool tel = below > 0;
            jobs.push_back({[clip, &noise, below, offset, tel] {
                                Samples s = mixUnder(clip->samples, clip->label, noise, below, offset);
                                return tel ? telephone(s, kRate) : s;
                            },
                            label, 1, 1, h, voice, "noise/pink"});
        }
    }
    std::map<std::string, std::size_t> inCategory;
    for (const auto& c : others) {
        const Clip* clip = &c;
        const float w = c.category == "music" ? kMusicWeight
                        : c.category == "singing" || c.category == "percussion" ? kHardWeight : 1;
        const std::size_t h = groupOf(c, inCategory[c.category]++);
        const std::string family = familyOf(c.category, c.name);
        jobs.push_back({[clip] { return clip->samples; }, nullptr, 1, w, h, "", family});
        jobs.push_back({[clip] { return telephone(clip->samples, kRate); }, nullptr, 1, w, h, "", family});
        jobs.push_back({[clip] { return reverb(clip->samples, kRate); }, nullptr, 1, w, h, "", family});
        jobs.push_back({[clip] { return reverb(telephone(clip->samples, kRate), kRate); }, nullptr, 1, w, h, "", family});
        // Played slower and faster (a lower and a higher register, another tempo): timbres that
        // no source holds as it is.
        const double slower = std::uniform_real_distribution<double>(0.7, 0.9)(random);
        const double faster = std::uniform_real_distribution<double>(1.12, 1.45)(random);
        jobs.push_back({[clip, slower] { return varispeed(clip->samples, slower); }, nullptr, 1, w, h, "", family});
        jobs.push_back({[clip, faster] { return telephone(varispeed(clip->samples, faster), kRate); }, nullptr, 1, w, h, "", family});
    }
    // Left out after every random choice is made, so that the rest is mixed as in a full fit.
    if (leftOut) {
        std::erase_if(jobs, [&](const Job& j) {
            return (!j.voice.empty() && leftOut(j.voice)) || (!j.background.empty() && leftOut(j.background));
        });
    }

    // The frames of every stream, four at a time.
    std::vector<FrameStream> streams(jobs.size());
    constexpr unsigned kThreads = 4;
    {
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < kThreads; ++t) {
            workers.emplace_back([&, t] {
                for (std::size_t j = t; j < jobs.size(); j += kThreads) {
                    const Samples s = jobs[j].make();
                    SpeechClassifier classifier(kRate);
                    classifier.recordFrames(&streams[j].features);
                    for (std::size_t at = 0; at < s.size(); at += 1600) classifier.append(s.data() + at, std::min<std::size_t>(1600, s.size() - at), {});
                    streams[j].label = jobs[j].label;
                    streams[j].speechWeight = jobs[j].speechWeight;
                    streams[j].otherWeight = jobs[j].otherWeight;
                    streams[j].group = jobs[j].group;
                }
            });
        }
        for (auto& w : workers) w.join();
    }

    // Samples: (stream, frame) for every frame whose later context is in.
    struct Sample {
        std::uint32_t stream, frame;
        float target, weight;
    };
    // Each frame network's frames; speech and the rest weigh the same in each.
    constexpr std::size_t E = SpeechClassifier::kFrameNetworks;
    std::vector<std::vector<Sample>> halves(E);
    for (std::size_t e = 0; e < E; ++e) {
        std::vector<Sample>& samples = halves[e];
        double speechTotal = 0, otherTotal = 0;
        for (std::size_t j = 0; j < streams.size(); ++j) {
            if (!hears(e, streams[j].group)) continue;
            const std::size_t count = streams[j].features.size() / F;
            for (std::size_t t = 0; t + D < count; ++t) {
                const bool isSpeech = streams[j].label && t < streams[j].label->size() && (*streams[j].label)[t];
                const float w = isSpeech ? streams[j].speechWeight : streams[j].otherWeight;
                samples.push_back({std::uint32_t(j), std::uint32_t(t), isSpeech ? 1.0f : 0.0f, w});
                (isSpeech ? speechTotal : otherTotal) += w;
            }
        }
        for (auto& s : samples) s.weight *= float(s.target > 0 ? 0.5 * double(samples.size()) / speechTotal
                                                                 : 0.5 * double(samples.size()) / otherTotal);
        if (verbose) std::fprintf(stderr, "half %zu: %zu frames (%.0f %% speech by weight before balancing)\n", e, samples.size(),
                                  100 * speechTotal / (speechTotal + otherTotal));
    }

    // Standardisation of each feature over all frames.
    std::array<double, F> mean{}, scale{};
    {
        std::array<double, F> squares{};
        std::size_t count = 0;
        for (const auto& s : streams) {
            for (std::size_t i = 0; i < s.features.size(); ++i) {
                mean[i % F] += s.features[i];
                squares[i % F] += double(s.features[i]) * s.features[i];
            }
            count += s.features.size() / F;
        }
        for (std::size_t k = 0; k < F; ++k) {
            mean[k] /= double(count);
            scale[k] = 1 / std::sqrt(std::max(1e-12, squares[k] / double(count) - mean[k] * mean[k]));
        }
        for (auto& s : streams) {
            for (std::size_t i = 0; i < s.features.size(); ++i) s.features[i] = float((s.features[i] - mean[i % F]) * scale[i % F]);
        }
    }
    auto gather = [&](const Sample& s, float* x) {
        const float* f = streams[s.stream].features.data();
        for (std::size_t p = 0; p < 2 * C + 1; ++p) {
            const std::size_t at = s.frame + p * S >= D ? s.frame + p * S - D : 0;
            std::copy(f + at * F, f + at * F + F, x + p * F);
        }
    };

    const FrameAugment augment = frameAugment();
    if (verbose && augment.any()) {
        std::fprintf(stderr, "frame inputs perturbed: bands %.2f (up to %d), time %.2f, tilt %.2f, noise %.2f\n", augment.bands,
                     augment.width, augment.time, augment.tilt, augment.noise);
    }
    std::vector<FrameNetwork> nets(E);
    for (std::size_t e = 0; e < E; ++e) {
    FrameNetwork& net = nets[e];
    const std::vector<Sample>& samples = halves[e];
    std::mt19937 random(static_cast<unsigned>(31 + e));
    std::normal_distribution<float> normal(0, 1);
    for (std::size_t i = 0; i < H * I; ++i) net.w1()[i] = normal(random) / std::sqrt(float(I));
    for (std::size_t i = 0; i < H2 * H; ++i) net.w2()[i] = normal(random) / std::sqrt(float(H));
    for (std::size_t i = 0; i < H2; ++i) net.w3()[i] = normal(random) / std::sqrt(float(H2));

    // Adam on the weighted cross-entropy in mini-batches, each split over the threads; the
    // gradients are summed in a fixed order, so the fit is repeatable.
    constexpr std::size_t kBatch = 512;
    constexpr int kEpochs = 8;
    const float decay = 1e-4f;
    std::vector<float> m(P), v(P);
    std::vector<std::vector<float>> grads(kThreads, std::vector<float>(P));
    std::vector<double> losses(kThreads);
    std::vector<std::uint32_t> order(samples.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = std::uint32_t(i);
    std::size_t step = 0;
    for (int epoch = 0; epoch < kEpochs; ++epoch) {
        std::shuffle(order.begin(), order.end(), random);
        const float rate = epoch < kEpochs - 3 ? 1e-3f : epoch < kEpochs - 1 ? 3e-4f : 1e-4f;
        double loss = 0, total = 0;
        for (std::size_t first = 0; first < order.size(); first += kBatch) {
            const std::size_t last = std::min(order.size(), first + kBatch);
            auto work = [&](unsigned t) {
                std::vector<float>& g = grads[t];
                std::fill(g.begin(), g.end(), 0.0f);
                losses[t] = 0;
                float x[I], h[H], h2[H2], d2[H2], d1[H];
                FrameNetwork& n = net;
                float* gw1 = g.data();
                float* gb1 = gw1 + H * I;
                float* gw2 = gb1 + H;
                float* gb2 = gw2 + H2 * H;
                float* gw3 = gb2 + H2;
                for (std::size_t b = first + t; b < last; b += kThreads) {
                    const Sample& s = samples[order[b]];
                    gather(s, x);
                    if (augment.any()) {
                        FrameRandom r{(std::uint64_t(e) << 56) ^ (std::uint64_t(epoch) << 48) ^ std::uint64_t(order[b])};
                        perturbFrameInputs(augment, scale, r, x);
                    }
                    for (std::size_t u = 0; u < H; ++u) {
                        const float* w = n.w1() + u * I;
                        float a = n.b1()[u];
                        for (std::size_t k = 0; k < I; ++k) a += w[k] * x[k];
                        h[u] = std::tanh(a);
                    }
                    float z = n.b3();
                    for (std::size_t u = 0; u < H2; ++u) {
                        const float* w = n.w2() + u * H;
                        float a = n.b2()[u];
                        for (std::size_t k = 0; k < H; ++k) a += w[k] * h[k];
                        h2[u] = std::tanh(a);
                        z += n.w3()[u] * h2[u];
                    }
                    const float p = 1 / (1 + std::exp(-z));
                    losses[t] -= s.weight * (s.target * std::log(p + 1e-7f) + (1 - s.target) * std::log(1 - p + 1e-7f));
                    const float dz = s.weight * (p - s.target);
                    g[P - 1] += dz;
                    std::fill(d1, d1 + H, 0.0f);
                    for (std::size_t u = 0; u < H2; ++u) {
                        gw3[u] += dz * h2[u];
                        d2[u] = dz * n.w3()[u] * (1 - h2[u] * h2[u]);
                        gb2[u] += d2[u];
                        const float* w = n.w2() + u * H;
                        float* gw = gw2 + u * H;
                        for (std::size_t k = 0; k < H; ++k) {
                            gw[k] += d2[u] * h[k];
                            d1[k] += d2[u] * w[k];
                        }
                    }
                    for (std::size_t u = 0; u < H; ++u) {
                        const float d = d1[u] * (1 - h[u] * h[u]);
                        gb1[u] += d;
                        float* gw = gw1 + u * I;
                        for (std::size_t k = 0; k < I; ++k) gw[k] += d * x[k];
                    }
                }
            };
            std::vector<std::thread> workers;
            for (unsigned t = 1; t < kThreads; ++t) workers.emplace_back(work, t);
            work(0);
            for (auto& w : workers) w.join();
            double batchWeight = 0;
            for (std::size_t b = first; b < last; ++b) batchWeight += samples[order[b]].weight;
            for (unsigned t = 0; t < kThreads; ++t) loss += losses[t];
            total += batchWeight;
            ++step;
            const float c1 = 1 - std::pow(0.9f, float(step)), c2 = 1 - std::pow(0.999f, float(step));
            for (std::size_t i = 0; i < P; ++i) {
                float grad = 0;
                for (unsigned t = 0; t < kThreads; ++t) grad += grads[t][i];
                grad = grad / float(batchWeight) + decay * net.params[i];
                m[i] = 0.9f * m[i] + 0.1f * grad;
                v[i] = 0.999f * v[i] + 0.001f * grad * grad;
                net.params[i] -= rate * (m[i] / c1) / (std::sqrt(v[i] / c2) + 1e-8f);
            }
        }
        if (verbose) std::fprintf(stderr, "frame network %zu, epoch %d: loss %.4f\n", e, epoch, loss / total);
    }
    }
    return {mean, scale, std::move(nets)};
}

// The classifier's form of fitted frame networks.
SpeechClassifier::FrameModel modelOf(FrameFit& fit) {
    constexpr std::size_t F = FrameNetwork::F, I = FrameNetwork::I, H = FrameNetwork::H, H2 = FrameNetwork::H2;
    SpeechClassifier::FrameModel m;
    for (std::size_t k = 0; k < F; ++k) m.mean[k] = float(fit.mean[k]), m.scale[k] = float(fit.scale[k]);
    for (std::size_t e = 0; e < SpeechClassifier::kFrameNetworks; ++e) {
        FrameNetwork& net = fit.nets[e];
        m.weights1[e].resize(I * H);
        for (std::size_t u = 0; u < H; ++u) for (std::size_t k = 0; k < I; ++k) m.weights1[e][k * H + u] = net.w1()[u * I + k];
        std::copy(net.b1(), net.b1() + H, m.bias1[e].begin());
        m.weights2[e].assign(net.w2(), net.w2() + H2 * H);
        std::copy(net.b2(), net.b2() + H2, m.bias2[e].begin());
        std::copy(net.w3(), net.w3() + H2, m.weights3[e].begin());
        m.bias3[e] = net.b3();
    }
    return m;
}

int frames(const fs::path& corpus, const fs::path& target) {
    constexpr std::size_t F = FrameNetwork::F, I = FrameNetwork::I, H = FrameNetwork::H, H2 = FrameNetwork::H2;
    constexpr std::size_t E = SpeechClassifier::kFrameNetworks;
    auto [mean, scale, nets] = fitFrames(corpus, {}, true);

    std::ofstream out(target);
    out.precision(9);
    out << "// Fitted by tools/speech-eval (speech_eval frames) on the tune part of the evaluation set.\n";
    out << "// Frame values are standardised (x - mean) * scale, then two tanh layers and a logistic output.\n";
    auto list = [&](const auto* values, std::size_t count) { writeList(out, values, count); };
    out << "constexpr float kFrameMean[" << F << "] = ";
    list(mean.data(), F);
    out << ";\nconstexpr float kFrameScale[" << F << "] = ";
    list(scale.data(), F);
    out << ";\n";
    // Per network: {E}[rows][columns] and {E}[count].
    auto matrices = [&](const char* name, float* (FrameNetwork::*of)(), std::size_t rows, std::size_t columns) {
        out << "constexpr float " << name << "[" << E << "][" << rows << "][" << columns << "] = {\n";
        for (auto& net : nets) {
            out << "  {\n";
            for (std::size_t r = 0; r < rows; ++r) {
                out << "    ";
                list((net.*of)() + r * columns, columns);
                out << ",\n";
            }
            out << "  },\n";
        }
        out << "};\n";
    };
    auto vectors = [&](const char* name, float* (FrameNetwork::*of)(), std::size_t count) {
        out << "constexpr float " << name << "[" << E << "][" << count << "] = {\n";
        for (auto& net : nets) {
            out << "    ";
            list((net.*of)(), count);
            out << ",\n";
        }
        out << "};\n";
    };
    matrices("kFrameWeights1", &FrameNetwork::w1, H, I);
    vectors("kFrameBias1", &FrameNetwork::b1, H);
    matrices("kFrameWeights2", &FrameNetwork::w2, H2, H);
    vectors("kFrameBias2", &FrameNetwork::b2, H2);
    vectors("kFrameWeights3", &FrameNetwork::w3, H2);
    out << "constexpr float kFrameBias3[" << E << "] = ";
    std::vector<float> b3;
    for (auto& net : nets) b3.push_back(net.b3());
    list(b3.data(), E);
    out << ";\n";
    std::fprintf(stderr, "wrote %s\n", target.c_str());
    return 0;
}

// A fold's fitted frame networks kept in a file (SPEECH_EVAL_FRAME_CACHE), so that changes to
// the window cues alone can be judged again without fitting them anew. The file starts with the
// networks' shape; one of another shape is not read.
std::array<std::uint64_t, 5> frameShape() {
    return {FrameNetwork::F, FrameNetwork::I, FrameNetwork::H, FrameNetwork::H2, SpeechClassifier::kFrameNetworks};
}

void writeFrameFit(const fs::path& file, const FrameFit& fit) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    const auto shape = frameShape();
    out.write(reinterpret_cast<const char*>(shape.data()), sizeof shape);
    out.write(reinterpret_cast<const char*>(fit.mean.data()), sizeof fit.mean);
    out.write(reinterpret_cast<const char*>(fit.scale.data()), sizeof fit.scale);
    for (const auto& net : fit.nets) out.write(reinterpret_cast<const char*>(net.params.data()), std::streamsize(net.params.size() * sizeof(float)));
}

bool readFrameFit(const fs::path& file, FrameFit& fit) {
    std::ifstream in(file, std::ios::binary);
    std::array<std::uint64_t, 5> shape{};
    if (!in.read(reinterpret_cast<char*>(shape.data()), sizeof shape) || shape != frameShape()) return false;
    in.read(reinterpret_cast<char*>(fit.mean.data()), sizeof fit.mean);
    in.read(reinterpret_cast<char*>(fit.scale.data()), sizeof fit.scale);
    fit.nets.assign(SpeechClassifier::kFrameNetworks, FrameNetwork{});
    for (auto& net : fit.nets) in.read(reinterpret_cast<char*>(net.params.data()), std::streamsize(net.params.size() * sizeof(float)));
    if (!in) return false;
    std::fprintf(stderr, "frame networks read from %s\n", file.c_str());
    return true;
}

// The frame networks fitted without the families `leftOut` names: read from `cached` when it holds
// networks of this shape, otherwise fitted and, given a file, written there.
FrameFit cachedFrameFit(const fs::path& corpus, const std::function<bool(const std::string&)>& leftOut,
                        const fs::path& cached, bool verbose, bool byFamily = false) {
    FrameFit fitted;
    if (cached.empty() || !readFrameFit(cached, fitted)) {
        fitted = fitFrames(corpus, leftOut, verbose, byFamily);
        if (!cached.empty()) writeFrameFit(cached, fitted);
    }
    return fitted;
}

// Both parts' windows, judged by `model` (nullptr: the frame networks built in).
std::vector<Judged> bothParts(const fs::path& corpus, bool verbose, const SpeechClassifier::FrameModel* model = nullptr) {
    std::vector<Judged> all = build(corpus, "tune", verbose, true, model), eval = build(corpus, "eval", verbose, false, model);
    all.insert(all.end(), std::make_move_iterator(eval.begin()), std::make_move_iterator(eval.end()));
    return all;
}

// The windows to fit on with `halves=families`: the tune part judged by frame networks fitted on
// halves of its families (leaving out those `leftOut` names), each window by the one that has
// heard neither its voice nor its background; and the eval part as in `windows`.
std::vector<Judged> familyFitWindows(const fs::path& corpus, const std::function<bool(const std::string&)>& leftOut,
                                     const fs::path& cached, const std::vector<Judged>& windows, bool verbose) {
    FrameFit fitted = cachedFrameFit(corpus, leftOut, cached, verbose, true);
    const auto model = modelOf(fitted);
    std::vector<Judged> out = build(corpus, "tune", verbose, true, &model, true);
    for (const auto& j : windows) if (!j.tune) out.push_back(j);
    return out;
}

int families(const fs::path& corpus) {
    const std::vector<Judged> all = bothParts(corpus, true);
    // Each fit setting of SPEECH_EVAL_FITS is judged on the same windows, with its full tables and
    // a line that sums it up.
    const std::vector<std::string> fitList = fitSettingsList();
    const bool familyHalves = std::any_of(fitList.begin(), fitList.end(), [](const std::string& f) { return settingsFrom(f).familyHalves; });
    const char* cache = std::getenv("SPEECH_EVAL_FRAME_CACHE");
    auto cacheFile = [&](const std::string& name) { return cache ? fs::path(cache) / name : fs::path(); };
    std::vector<std::vector<Judged>> familyFits;
    // SPEECH_EVAL_FRAME_FOLDS=1: each fold's windows are judged by frame networks fitted without
    // its families too (two folds at a time).
    std::vector<std::vector<Judged>> perFold;
    if (std::getenv("SPEECH_EVAL_FRAME_FOLDS")) {
        const std::size_t folds = foldCount();
        const auto foldOf = foldsOf(all, folds);
        perFold.resize(folds);
        if (familyHalves) familyFits.resize(folds);
        std::vector<std::thread> workers;
        for (std::size_t t = 0; t < 2; ++t) {
            workers.emplace_back([&, t] {
                for (std::size_t fold = t; fold < folds; fold += 2) {
                    const std::string name = "fold" + std::to_string(fold) + "of" + std::to_string(folds);
                    const fs::path cached = cacheFile(name);
                    auto leftOut = [&](const std::string& family) {
                        const auto it = foldOf.find(family);
                        return it != foldOf.end() && it->second == fold;
                    };
                    FrameFit fitted = cachedFrameFit(corpus, leftOut, cached, false);
                    const auto model = modelOf(fitted);
                    perFold[fold] = bothParts(corpus, false, &model);
                    if (familyHalves) familyFits[fold] = familyFitWindows(corpus, leftOut, cacheFile(name + "-families"), perFold[fold], false);
                    std::fprintf(stderr, "fold %zu: frame networks fitted and %zu windows judged\n", fold, perFold[fold].size());
                }
            });
        }
        for (auto& w : workers) w.join();
        for (const auto& windows : perFold) {
            if (windows.size() != all.size()) {
                std::fprintf(stderr, "the folds' windows differ\n");
                return 1;
            }
        }
    }
    // Without frame networks per fold, those fitted on halves of the families have heard every family.
    if (perFold.empty() && familyHalves) familyFits.push_back(familyFitWindows(corpus, {}, cacheFile("families"), all, true));
    for (const auto& fitting : fitList) {
        leaveFamiliesOut(all, perFold, familyFits, fitting);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "midi" && argc == 3) {
        fs::create_directories(argv[2]);
        for (const auto& p : pieces()) writeMidi(p, (fs::path(argv[2]) / (p.name + ".mid")).string());
        return 0;
    }
    if (command == "report" && (argc == 3 || argc == 4)) return report(argv[2], argc == 4 ? argv[3] : "eval");
    if (command == "train" && argc == 4) return train(argv[2], argv[3]);
    if (command == "frames" && argc == 4) return frames(argv[2], argv[3]);
    if (command == "levels" && (argc == 3 || argc == 4)) return levels(argv[2], argc == 4 ? argv[3] : "eval");
    if (command == "families" && argc == 3) return families(argv[2]);
    std::fprintf(stderr, "usage: speech_eval midi <folder> | report <corpus> [tune|eval] | frames <corpus> <frames.inc> | "
                         "train <corpus> <model.inc> | levels <corpus> [tune|eval] | families <corpus>\n");
    return 2;
}
