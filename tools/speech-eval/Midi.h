/*
 * Builds short pieces of music as lists of timed events and writes them out as MIDI files. Three
 * generators turn a tempo, programs and a seed into a Piece, whose times are in beats; nothing
 * becomes ticks or bytes until writeMidi. The generators may append notes and controls in any
 * order, because the writer sorts them. The seed fixes every random choice, so the same arguments
 * give the same piece.
 */
#pragma once

// Standard MIDI files of generated pieces, for rendering with a General MIDI sound font.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace tonlark::speecheval {

struct Note {
    double beat = 0, beats = 1;
    // The writer puts key and velocity into the file unmasked, so both must stay within 0 to 127,
    // and channel within 0 to 15.
    int channel = 0, key = 60, velocity = 90;
};

// A controller change or pitch bend: the status byte's kind (0xB0 controller, 0xE0 bend) and two data bytes.
struct Control {
    double beat = 0;
    int channel = 0, kind = 0xB0, first = 0, second = 0;
};

struct Piece {
    std::string name;
    double tempo = 100;                      // beats per minute
    std::vector<std::pair<int, int>> programs;  // channel, General MIDI program (0-based)
    std::vector<Note> notes;
    std::vector<Control> controls;
};

inline void writeMidi(const Piece& piece, const std::string& path) {
    constexpr int kTicks = 480;
    struct Event {
        long tick;
        // Breaks ties within one tick: tempo 0, programs and controls 1, note-offs 2, note-ons 3.
        // A repeated key is thus released before it is struck again; the other way round, the old
        // note's end would silence the new one.
        int order;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Event> events;
    // Microseconds per beat, stored in three bytes: 100 beats per minute gives 600,000, or 09 27
    // C0. Tempos below about 3.6 would not fit.
    const auto tempo = static_cast<std::uint32_t>(60'000'000 / piece.tempo);
    events.push_back({0, 0, {0xFF, 0x51, 0x03, std::uint8_t(tempo >> 16), std::uint8_t(tempo >> 8), std::uint8_t(tempo)}});
    for (auto [channel, program] : piece.programs) {
        events.push_back({0, 1, {std::uint8_t(0xC0 | channel), std::uint8_t(program)}});
    }
    for (const auto& c : piece.controls) {
        events.push_back({std::lround(c.beat * kTicks), 1,
                          {std::uint8_t(c.kind | c.channel), std::uint8_t(c.first & 0x7F), std::uint8_t(c.second & 0x7F)}});
    }
    for (const auto& n : piece.notes) {
        // The end is rounded from its absolute beat, not added to the rounded start, so a note
        // ending where another begins lands on the same tick.
        const long on = std::lround(n.beat * kTicks), off = std::lround((n.beat + n.beats) * kTicks);
        events.push_back({on, 3, {std::uint8_t(0x90 | n.channel), std::uint8_t(n.key), std::uint8_t(n.velocity)}});
        events.push_back({off, 2, {std::uint8_t(0x80 | n.channel), std::uint8_t(n.key), 0}});
    }
    // Stability matters: events with equal tick and order keep their insertion order, which leaves
    // program changes ahead of controls at tick 0.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    std::vector<std::uint8_t> track;
    long last = 0;
    for (const auto& e : events) {
        // Times are stored as gaps from the previous event. Sorting keeps them from going
        // negative, provided no event lies before beat 0.
        unsigned long delta = static_cast<unsigned long>(e.tick - last);
        last = e.tick;
        std::uint8_t buffer[5];
        int count = 0;
        // Variable-length number: seven bits a byte, collected lowest first and then written in
        // reverse, with the top bit set on all but the last. A gap of 480 is collected as 60, 83
        // and written as 83 60.
        buffer[count++] = delta & 0x7F;
        while (delta >>= 7) buffer[count++] = static_cast<std::uint8_t>(0x80 | (delta & 0x7F));
        while (count) track.push_back(buffer[--count]);
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    // Two seconds of silence at the end, so the last notes ring out.
    track.insert(track.end(), {0x87, 0x40, 0xFF, 0x2F, 0x00});
    std::ofstream out(path, std::ios::binary);
    // MIDI numbers are big-endian, so the bytes are shifted out by hand whatever the host's order.
    auto u32 = [&](std::uint32_t v) { for (int s = 24; s >= 0; s -= 8) out.put(char(v >> s)); };
    auto u16 = [&](std::uint16_t v) { out.put(char(v >> 8)); out.put(char(v)); };
    out.write("MThd", 4);
    u32(6);
    // Format 0: a single track holds all channels.
    u16(0);
    u16(1);
    u16(kTicks);
    out.write("MTrk", 4);
    u32(static_cast<std::uint32_t>(track.size()));
    out.write(reinterpret_cast<const char*>(track.data()), static_cast<std::streamsize>(track.size()));
}

// Pieces made from a chord progression, a bass line, an accompaniment pattern and a melody.
struct Style {
    std::string name;
    double tempo;
    // A negative program leaves that part out altogether.
    int chordProgram = -1, bassProgram = -1, melodyProgram = -1;
    bool drums = false, arpeggio = false, legato = false;
    int melodyOctave = 0;
    unsigned seed = 1;
};

inline Piece compose(const Style& s, double seconds = 36) {
    Piece p;
    p.name = s.name;
    p.tempo = s.tempo;
    std::mt19937 random(s.seed);
    const int progressions[][4] = {{0, 5, 9, 7}, {0, 9, 5, 7}, {2, 7, 0, 9}, {0, 4, 5, 7}};
    const auto& progression = progressions[s.seed % 4];
    const int scale[] = {0, 2, 4, 5, 7, 9, 11};
    // Partial bars are dropped: 36 seconds at tempo 84 is 12.6 bars, so 12 are written.
    const int bars = static_cast<int>(seconds * s.tempo / 60 / 4);
    // Position in the scale, counted across octaves; 7 is middle C when melodyOctave is 0.
    int degree = 7;
    if (s.chordProgram >= 0) p.programs.push_back({0, s.chordProgram});
    if (s.bassProgram >= 0) p.programs.push_back({1, s.bassProgram});
    if (s.melodyProgram >= 0) p.programs.push_back({2, s.melodyProgram});
    for (int bar = 0; bar < bars; ++bar) {
        const int root = 48 + progression[bar % 4];
        const bool minor = progression[bar % 4] == 9 || progression[bar % 4] == 2 || progression[bar % 4] == 4;
        const int chord[] = {root, root + (minor ? 3 : 4), root + 7, root + 12};
        const double at = bar * 4.0;
        if (s.chordProgram >= 0) {
            if (s.arpeggio) {
                // Stepping by three modulo four plays root, octave, fifth, third. Notes last 0.9
                // beats but start every 0.5, so they ring into each other.
                for (int i = 0; i < 8; ++i) p.notes.push_back({at + i * 0.5, 0.9, 0, chord[(i * 3) % 4] + 12, 70});
            } else {
                for (int k : chord) p.notes.push_back({at, 3.9, 0, k, 62});
            }
        }
        if (s.bassProgram >= 0) {
            for (int beat = 0; beat < 4; ++beat) p.notes.push_back({at + beat, 0.9, 1, root - 12 + (beat == 2 ? 7 : 0), 90});
        }
        if (s.melodyProgram >= 0) {
            double beat = 0;
            while (beat < 4) {
                const double lengths[] = {0.5, 0.5, 1, 1, 1.5, 2};
                // Legato draws from the last four lengths (1 to 2 beats), otherwise from the first
                // five (0.5 to 1.5).
                double length = s.legato ? lengths[2 + random() % 4] : lengths[random() % 5];
                // Cuts the last note at the bar line, so the melody restarts with the next chord.
                length = std::min(length, 4 - beat);
                // Moves at most two scale steps. The cast comes before the subtraction because the
                // generator's result is unsigned and would wrap below zero.
                degree = std::clamp(degree + int(random() % 5) - 2, 3, 13);
                // Degree 10, for example, is one octave plus scale[3]: 60 + 12 + 5 - 12 = 65,
                // before any octave shift.
                const int key = 60 + s.melodyOctave * 12 + 12 * (degree / 7) + scale[degree % 7] - 12;
                // One draw in eight is a rest: time still advances, but no velocity is drawn.
                if (random() % 8 != 0) p.notes.push_back({at + beat, length * (s.legato ? 1.0 : 0.85), 2, key, 80 + int(random() % 30)});
                beat += length;
            }
        }
        if (s.drums) {
            for (int e = 0; e < 8; ++e) {
                // Channel 9 is General MIDI's percussion channel, where the key selects the
                // instrument.
                p.notes.push_back({at + e * 0.5, 0.2, 9, 42, 60});                        // closed hat
                if (e % 4 == 0) p.notes.push_back({at + e * 0.5, 0.3, 9, 36, 110});       // kick
                if (e % 4 == 2) p.notes.push_back({at + e * 0.5, 0.3, 9, 38, 100});       // snare
            }
        }
    }
    return p;
}

// One General MIDI program playing held chords and a melody, or the chords as a fast arpeggio, with
// the ways a player shapes a note: vibrato (the modulation wheel), tremolo (the expression
// controller swung at `tremoloHz`), bends into the melody's notes, and the sustain pedal.
struct Expression {
    bool vibrato = false, bends = false, sustain = false, fastArpeggio = false;
    double tremoloHz = 0;
};

inline Piece expressive(const std::string& name, int program, double tempo, const Expression& e, unsigned seed,
                        double seconds = 30) {
    Piece p;
    p.name = name;
    p.tempo = tempo;
    // Chords and melody share a sound but not a channel, so bends leave the chords alone and the
    // pedal leaves the melody alone.
    p.programs = {{0, program}, {2, program}};
    std::mt19937 random(seed);
    const int progressions[][4] = {{0, 5, 9, 7}, {0, 9, 5, 7}, {2, 7, 0, 9}, {0, 4, 5, 7}};
    const auto& progression = progressions[seed % 4];
    const int scale[] = {0, 2, 4, 5, 7, 9, 11};
    const double beatSeconds = 60 / tempo;
    const int bars = static_cast<int>(seconds / beatSeconds / 4);
    if (e.vibrato) {
        for (int channel : {0, 2}) p.controls.push_back({0, channel, 0xB0, 1, 100});
    }
    if (e.tremoloHz > 0) {
        // Twelve controller steps per tremolo cycle, timed in seconds and converted to beats
        // below, so the rate does not depend on tempo.
        for (double t = 0; t < seconds; t += 1 / (e.tremoloHz * 12)) {
            // Swings between 82 and 127, starting at 104.
            const int value = 127 - int(std::lround(45 * (0.5 + 0.5 * std::sin(2 * 3.14159265 * e.tremoloHz * t))));
            for (int channel : {0, 2}) p.controls.push_back({t / beatSeconds, channel, 0xB0, 11, value});
        }
    }
    int degree = 7;
    for (int bar = 0; bar < bars; ++bar) {
        const int root = 48 + progression[bar % 4];
        const bool minor = progression[bar % 4] == 9 || progression[bar % 4] == 2 || progression[bar % 4] == 4;
        const int chord[] = {root, root + (minor ? 3 : 4), root + 7, root + 12};
        const double at = bar * 4.0;
        if (e.sustain) {
            p.controls.push_back({at, 0, 0xB0, 64, 127});
            // The pedal lifts just before the bar ends, so one chord does not blur into the next.
            p.controls.push_back({at + 3.95, 0, 0xB0, 64, 0});
        }
        if (e.fastArpeggio) {
            for (int i = 0; i < 16; ++i) p.notes.push_back({at + i * 0.25, 0.24, 0, chord[(i * 3) % 4] + 12, 75});
            // The arpeggio replaces both the held chords and the melody, so bends have no effect
            // with it.
            continue;
        }
        // With the pedal down, keys are released after one beat and the pedal carries the sound.
        for (int k : chord) p.notes.push_back({at, e.sustain ? 1.0 : 3.9, 0, k, 60});
        double beat = 0;
        while (beat < 4) {
            const double lengths[] = {0.5, 1, 1, 1.5, 2};
            const double length = std::min(lengths[random() % 5], 4 - beat);
            degree = std::clamp(degree + int(random() % 5) - 2, 3, 13);
            const int key = 60 + 12 * (degree / 7) + scale[degree % 7] - 12;
            p.notes.push_back({at + beat, length * 0.95, 2, key, 85 + int(random() % 25)});
            if (e.bends) {
                // Up into the note from a whole tone below (the default bend range), then held.
                for (int step = 0; step <= 6; ++step) {
                    // Rises from 1 to the centre, 8192, passing 4097 at step 3. Ending on the
                    // centre leaves the note in tune.
                    const int value = 8192 - 8191 * (6 - step) / 6;
                    // Low seven bits go first: 8192 becomes 0, 64. The seven steps take 0.24
                    // beats, less than the shortest note.
                    p.controls.push_back({at + beat + step * 0.04, 2, 0xE0, value & 0x7F, value >> 7});
                }
            }
            beat += length;
        }
    }
    return p;
}

// A percussion part on one pitched or unpitched instrument.
inline Piece percussion(const std::string& name, int program, std::vector<int> keys, double tempo, unsigned seed,
                        double seconds = 30) {
    Piece p;
    p.name = name;
    p.tempo = tempo;
    // A negative program means the drum kit, which needs no program change.
    const int channel = program < 0 ? 9 : 3;
    if (program >= 0) p.programs.push_back({channel, program});
    std::mt19937 random(seed);
    const int steps = static_cast<int>(seconds * tempo / 60 * 2);
    for (int i = 0; i < steps; ++i) {
        if (random() % 5 == 0) continue;
        // The position moves on every two steps, and a coin toss may take the following key
        // instead. The list must not be empty, since its size is the divisor.
        const int key = keys[(i / 2 + random() % 2) % keys.size()];
        p.notes.push_back({i * 0.5, 0.45, channel, key, 70 + int(random() % 50)});
    }
    return p;
}

}  // namespace tonlark::speecheval
