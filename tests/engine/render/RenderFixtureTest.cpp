// The render procedure's exact results, recorded once and compared bit for bit: every output
// sample, every meter reading, the state after every buffer and the returned status, over a table
// of scenarios (every mode, both layouts, ramps in progress, buffer sizes from 1 to 4096,
// non-finite and huge samples, long silence). Any change to the procedure's arithmetic shows here,
// in every build.
//
// Each scenario is kept as hashes of the exact bit patterns (outputs, meters, states) and the bit
// patterns of its last output frame. To record the table again (only ever on purpose):
//   TONLARK_WRITE_RENDER_FIXTURE=/path/to/render_fixture.txt render_fixture_test
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/render/RenderState.h"
#include "engine/render/StereoBuffers.h"

namespace tonlark {
namespace {

using test::StereoBuffers;

// FNV-1a over 32-bit words.
class Hash {
public:
    void add(std::uint32_t word) {
        for (int b = 0; b < 4; ++b) {
            value_ ^= (word >> (8 * b)) & 0xFFu;
            value_ *= 0x100000001B3ull;
        }
    }
    void add(float x) { add(std::bit_cast<std::uint32_t>(x)); }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xCBF29CE484222325ull;
};

enum class Signal {
    music,    // three triangle partials and noise per channel, within +-1
    loud,     // the same, about four times louder (beyond full scale, within +-8)
    quiet,    // the same at -40 dB
    extreme,  // music with non-finite, huge, tiny and boundary samples sprinkled in
    silence,  // digital zero
    steady,   // a constant 0.7 / -0.4
};

// Deterministic from integer arithmetic and single float operations only, so that the input is
// the same on every machine.
class Source {
public:
    float sample(int channel, Signal signal) {
        if (signal == Signal::silence) return 0.0f;
        if (signal == Signal::steady) return channel == 0 ? 0.7f : -0.4f;
        const std::uint32_t i = frame_;
        noise_ = noise_ * 1664525u + 1013904223u;
        const float noise = static_cast<float>(static_cast<std::int32_t>(noise_)) / 2147483648.0f;
        const std::uint32_t p1 = channel == 0 ? 436 : 290, p2 = channel == 0 ? 31 : 47, p3 = 5 + channel;
        float v = 0.5f * triangle(i, p1) + 0.25f * triangle(i, p2) + 0.1f * triangle(i, p3) + 0.12f * noise;
        if (signal == Signal::loud) v *= 4.1f;
        if (signal == Signal::quiet) v *= 0.01f;
        if (signal == Signal::extreme && (noise_ >> 24) % 23 == 0) {
            static const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                             -std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity(),
                                             FLT_MAX,
                                             -FLT_MAX,
                                             1e30f,
                                             -3e25f,
                                             9.0f,
                                             -8.0f,
                                             8.0f,
                                             -8.000001f,
                                             1e-40f,
                                             -std::numeric_limits<float>::denorm_min(),
                                             -0.0f,
                                             1e-21f,
                                             1.0f,
                                             -1.0000001f};
            v = specials[(noise_ >> 8) % (sizeof specials / sizeof specials[0])];
        }
        return v;
    }
    void next() { ++frame_; }

private:
    static float triangle(std::uint32_t i, std::uint32_t period) {
        const float phase = static_cast<float>(i % period) / static_cast<float>(period);
        return 4.0f * (phase < 0.5f ? phase : 1.0f - phase) - 1.0f;
    }
    std::uint32_t frame_ = 0;
    std::uint32_t noise_ = 12345;
};

struct Layout {
    bool interleavedIn;
    bool interleavedOut;
};

// Drives one render state and records everything it produces.
class Recorder {
public:
    Recorder(double rate, float gain, Layout layout) : state_(renderCreate(rate, gain)), layout_(layout) {}
    ~Recorder() { renderFree(state_); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    RenderState* state() { return state_; }

    // Renders `buffers` buffers of `frames` frames each.
    void render(std::uint32_t frames, Signal signal, int buffers = 1) {
        for (int n = 0; n < buffers; ++n) {
            StereoBuffers in(frames, layout_.interleavedIn), out(frames, layout_.interleavedOut);
            fillInput(in, signal);
            renderInto(in.list(), out);
        }
    }

    // Renders one buffer in place: the output list is the input list.
    void renderInPlace(std::uint32_t frames, Signal signal) {
        StereoBuffers buffer(frames, layout_.interleavedIn);
        fillInput(buffer, signal);
        renderInto(buffer.list(), buffer);
    }

    // Renders one buffer whose input and output frame counts differ.
    void renderMismatched(std::uint32_t inFrames, std::uint32_t outFrames) {
        StereoBuffers in(inFrames, layout_.interleavedIn), out(outFrames, layout_.interleavedOut);
        fillInput(in, Signal::music);
        renderInto(in.list(), out);
    }

    std::string line(const std::string& name) {
        meters_.add(readRenderCallCount(state_));
        meters_.add(std::uint32_t{renderHasFailed(state_)});
        char text[200];
        std::snprintf(text, sizeof text, "%s %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %08" PRIx32 " %08" PRIx32,
                      name.c_str(), outputs_.value(), meters_.value(), states_.value(), lastLeft_, lastRight_);
        return text;
    }

private:
    void fillInput(StereoBuffers& in, Signal signal) {
        for (std::uint32_t i = 0; i < in.frames(); ++i) {
            in.left(i) = source_.sample(0, signal);
            in.right(i) = source_.sample(1, signal);
            source_.next();
        }
    }

    void renderInto(AudioBufferList* input, StereoBuffers& out) {
        // A pattern the procedure never writes, so that a skipped sample shows.
        const float unwritten = std::bit_cast<float>(0x7FC0BEEFu);
        out.fill(unwritten, unwritten);
        const bool ok = renderProcess(state_, input, out.list());
        outputs_.add(std::uint32_t{ok});
        for (std::uint32_t i = 0; i < out.frames(); ++i) {
            outputs_.add(out.left(i));
            outputs_.add(out.right(i));
        }
        if (out.frames() != 0) {
            lastLeft_ = std::bit_cast<std::uint32_t>(out.left(out.frames() - 1));
            lastRight_ = std::bit_cast<std::uint32_t>(out.right(out.frames() - 1));
        }
        // The peak words only rise between reads: read after every third buffer.
        if (++buffers_ % 3 == 0) {
            meters_.add(readRenderInputPeak(state_));
            meters_.add(readRenderOutputPeak(state_));
        }
        const RenderState& s = *state_;
        for (float x : {s.levelMeanSquare, s.levelGain, s.gainCurrent, s.gainTarget, s.gainStep, s.balanceCurrent,
                        s.balanceTarget, s.balanceStep, s.bandCurrent[0], s.bandCurrent[1], s.bandCurrent[2],
                        s.bandTarget[0], s.bandTarget[1], s.bandTarget[2], s.bandStep[0], s.bandStep[1],
                        s.bandStep[2], s.lowSplit[0], s.lowSplit[1], s.highSplit[0], s.highSplit[1], s.limiterGain,
                        s.limiterCeiling, s.limiterReleaseStep}) {
            states_.add(x);
        }
        for (std::uint32_t w : {s.balanceRampLeft, s.gainRampLeft, s.bandRampLeft, s.lastEqualizerWord,
                                s.lastLimiterWord, std::uint32_t{s.limiterEnabled},
                                s.failed.load(std::memory_order_relaxed)}) {
            states_.add(w);
        }
    }

    RenderState* state_;
    Layout layout_;
    Source source_;
    Hash outputs_, meters_, states_;
    std::uint32_t lastLeft_ = 0, lastRight_ = 0;
    int buffers_ = 0;
};

void everythingOn(RenderState* s) {
    setRenderGain(s, 0.7f);
    setRenderBalance(s, -0.3f);
    setRenderEqualizer(s, 4, -2, 3);
    setRenderLimiter(s, true, -3, 200);
    setRenderLeveling(s, 1);
}

struct Scenario {
    std::string name;
    double rate;
    float gain;
    Layout layout;
    std::function<void(Recorder&)> script;
};

// A script that applies `settings` once, then renders `buffers` buffers of `frames` frames.
std::function<void(Recorder&)> steady(std::function<void(RenderState*)> settings, std::uint32_t frames, int buffers,
                                      Signal signal = Signal::music) {
    return [=](Recorder& r) {
        settings(r.state());
        r.render(frames, signal, buffers);
    };
}

std::vector<Scenario> scenarios() {
    std::vector<Scenario> list;
    const auto none = [](RenderState*) {};
    struct Mode {
        const char* name;
        std::function<void(RenderState*)> settings;
    };
    const std::vector<Mode> modes = {
        {"passThrough", none},
        {"gain", [](RenderState* s) { setRenderGain(s, 0.7f); }},
        {"balanceLeft", [](RenderState* s) { setRenderBalance(s, -0.6f); }},
        {"balanceRight", [](RenderState* s) { setRenderBalance(s, 0.45f); }},
        {"equalizer", [](RenderState* s) { setRenderEqualizer(s, 4, -2, 3); }},
        {"equalizerAllBoosted", [](RenderState* s) { setRenderEqualizer(s, 6, 6, 6); }},
        {"equalizerCuts", [](RenderState* s) { setRenderEqualizer(s, -6, -3.5f, -6); }},
        {"leveling", [](RenderState* s) { setRenderLeveling(s, 1); }},
        {"limiter", [](RenderState* s) { setRenderLimiter(s, true, -6, 120); }},
        {"everything", everythingOn},
    };
    struct NamedLayout {
        const char* name;
        Layout layout;
    };
    const NamedLayout ii{"ii", {true, true}}, ss{"ss", {false, false}}, is{"is", {true, false}},
        si{"si", {false, true}};
    const NamedLayout both[] = {ii, ss};
    auto add = [&](const std::string& name, const NamedLayout& l, double rate, float gain,
                   std::function<void(Recorder&)> script) {
        list.push_back({name + "/" + l.name, rate, gain, l.layout, std::move(script)});
    };

    // Every mode in both layouts, with ordinary, loud and extreme signals.
    for (const Mode& mode : modes) {
        for (const NamedLayout& l : both) {
            add(std::string(mode.name) + "/music", l, 48'000, 1.0f, steady(mode.settings, 512, 40));
            add(std::string(mode.name) + "/loud", l, 48'000, 1.0f, steady(mode.settings, 512, 20, Signal::loud));
            add(std::string(mode.name) + "/extreme", l, 48'000, 1.0f, steady(mode.settings, 512, 20, Signal::extreme));
        }
    }
    // Mixed layouts.
    for (const NamedLayout& l : {is, si}) {
        add("everything/mixed", l, 48'000, 1.0f, steady(everythingOn, 512, 20, Signal::extreme));
        add("passThrough/mixed", l, 48'000, 1.0f, steady(none, 512, 20, Signal::extreme));
    }
    // Every buffer size, in several modes.
    for (const Mode& mode : {modes[0], modes[4], modes[7], modes[9]}) {
        for (std::uint32_t frames : {1u, 7u, 64u, 512u, 4096u}) {
            const int buffers = static_cast<int>(std::max<std::uint32_t>(3, 16'384 / frames));
            for (const NamedLayout& l : both) {
                add(std::string(mode.name) + "/size" + std::to_string(frames), l, 48'000, 1.0f,
                    steady(mode.settings, frames, buffers, Signal::extreme));
            }
        }
    }
    for (const NamedLayout& l : both) {
        // Sizes changing from buffer to buffer while parameters change: ramps start and end
        // inside buffers, across buffers, and restart midway.
        add("rampsInProgress", l, 48'000, 0.5f, [](Recorder& r) {
            RenderState* s = r.state();
            const std::uint32_t sizes[] = {1, 7, 64, 100, 512, 33, 240, 239, 4096, 7};
            for (int round = 0; round < 6; ++round) {
                for (int k = 0; k < 10; ++k) {
                    switch ((round * 10 + k) % 7) {
                        case 0: setRenderGain(s, (round % 2) ? 1.0f : 0.3f); break;
                        case 1: setRenderBalance(s, (k % 2) ? -0.75f : 0.0f); break;
                        case 2: setRenderEqualizer(s, 5.5f - static_cast<float>(round), -1, 2.0f * k - 6); break;
                        case 3: setRenderEqualizer(s, 0, 0, 0); break;  // back to flat
                        case 4: setRenderLeveling(s, round % 3 == 1); break;
                        case 5: setRenderLimiter(s, round % 2 == 0, -2.0f - k, 60.0f + 90.0f * k); break;
                        default: break;
                    }
                    r.render(sizes[k], k % 3 == 0 ? Signal::loud : Signal::extreme);
                }
            }
        });
        // A gain ramp back to unity that ends inside a buffer, with everything else neutral.
        add("rampToUnity", l, 48'000, 0.25f, [](Recorder& r) {
            setRenderGain(r.state(), 1.0f);
            r.render(100, Signal::extreme, 5);
            setRenderBalance(r.state(), 0.5f);
            r.render(512, Signal::extreme, 1);
            setRenderBalance(r.state(), 0.0f);
            r.render(200, Signal::extreme, 3);
        });
        // Equaliser ramps only, over flat and boosted bands.
        add("equalizerRamps", l, 48'000, 1.0f, [](Recorder& r) {
            for (int k = 0; k < 12; ++k) {
                setRenderEqualizer(r.state(), k % 3 == 0 ? 0 : 6.0f - static_cast<float>(k), k % 2 ? 0 : -4, 3);
                r.render(k % 2 ? 64 : 160, Signal::music, 3);
            }
        });
        // The limiter and the leveling switched off while working: their gains release to 1.
        add("limiterRelease", l, 48'000, 1.0f, [](Recorder& r) {
            setRenderLimiter(r.state(), true, -12, 300);
            r.render(512, Signal::loud, 10);
            setRenderLimiter(r.state(), false, -12, 300);
            r.render(512, Signal::loud, 40);
        });
        add("levelingOff", l, 48'000, 1.0f, [](Recorder& r) {
            setRenderLeveling(r.state(), 1);
            r.render(512, Signal::loud, 40);
            setRenderLeveling(r.state(), 0);
            r.render(512, Signal::music, 200);
        });
        add("levelingBoost", l, 48'000, 1.0f,
            steady([](RenderState* s) { setRenderLeveling(s, 1); }, 512, 300, Signal::quiet));
        add("limiterSteady", l, 48'000, 1.0f,
            steady([](RenderState* s) { setRenderLimiter(s, true, -1, 50); }, 512, 20, Signal::steady));
        // Huge samples made larger still: leveling may boost a finite sample to infinity, and a
        // full balance multiplies that by 0.
        for (float balance : {1.0f, -1.0f}) {
            add(balance > 0 ? "overflow/right" : "overflow/left", l, 48'000, 1.0f, [balance](Recorder& r) {
                setRenderLeveling(r.state(), 1);
                setRenderBalance(r.state(), balance);
                r.render(512, Signal::quiet, 60);
                r.render(512, Signal::extreme, 20);
                setRenderLimiter(r.state(), true, -1, 1000);
                r.render(512, Signal::extreme, 20);
            });
        }
        // A loud start, then long digital silence: every filter decays to exactly zero.
        for (const Mode& mode : {modes[0], modes[9]}) {
            add(std::string("longSilence/") + mode.name, l, 48'000, 1.0f, [settings = mode.settings](Recorder& r) {
                settings(r.state());
                r.render(512, Signal::loud, 20);
                r.render(512, Signal::silence, 1200);
                r.render(512, Signal::music, 2);
            });
        }
        // Other rates change every coefficient and the ramp length.
        for (double rate : {8'000.0, 44'100.0, 192'000.0}) {
            add("everything/rate" + std::to_string(static_cast<int>(rate)), l, rate, 0.8f, [](Recorder& r) {
                everythingOn(r.state());
                r.render(300, Signal::loud, 20);
                setRenderGain(r.state(), 0.2f);
                r.render(300, Signal::extreme, 20);
            });
        }
        // In place, and the failure path.
        add("inPlace", l, 48'000, 1.0f, [](Recorder& r) {
            everythingOn(r.state());
            for (int k = 0; k < 20; ++k) r.renderInPlace(k % 2 ? 512 : 7, Signal::extreme);
        });
        add("failure", l, 48'000, 1.0f, [](Recorder& r) {
            everythingOn(r.state());
            r.render(512, Signal::music, 3);
            r.renderMismatched(512, 256);
            r.render(512, Signal::music, 2);
        });
    }
    return list;
}

std::string fixturePath() { return std::string(TONLARK_SOURCE_DIR) + "/tests/engine/render/render_fixture.txt"; }

TEST(RenderFixture, EveryScenarioMatchesTheRecordedBitsExactly) {
    std::vector<std::string> lines;
    for (const Scenario& scenario : scenarios()) {
        Recorder recorder(scenario.rate, scenario.gain, scenario.layout);
        ASSERT_NE(recorder.state(), nullptr) << scenario.name;
        scenario.script(recorder);
        lines.push_back(recorder.line(scenario.name));
    }

    if (const char* out = std::getenv("TONLARK_WRITE_RENDER_FIXTURE")) {
        std::ofstream file(out);
        file << "# name outputs meters states last-left last-right (see RenderFixtureTest.cpp)\n";
        for (const std::string& line : lines) file << line << '\n';
        ASSERT_TRUE(file.good()) << out;
        GTEST_SKIP() << "recorded " << lines.size() << " scenarios into " << out;
    }

    std::ifstream file(fixturePath());
    ASSERT_TRUE(file.is_open()) << fixturePath();
    std::map<std::string, std::string> recorded;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        recorded[line.substr(0, line.find(' '))] = line;
    }
    EXPECT_EQ(recorded.size(), lines.size()) << "the table and the recorded scenarios differ in number";
    for (const std::string& line : lines) {
        const std::string name = line.substr(0, line.find(' '));
        const auto at = recorded.find(name);
        if (at == recorded.end()) {
            ADD_FAILURE() << "not recorded: " << name;
            continue;
        }
        EXPECT_EQ(line, at->second) << "columns: name outputs meters states last-left last-right";
    }
}

}  // namespace
}  // namespace tonlark
