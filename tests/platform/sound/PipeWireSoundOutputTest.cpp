// The PipeWire sound output against a private PipeWire stack that comes and goes. The test's
// environment points at a server that is not there until a test starts the stack.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/audio/pipewire/HeadlessAudioStack.h"
#include "platform/audio/pipewire/PipeWireFixture.h"
#include "platform/audio/pipewire/SinkMonitor.h"
#include "platform/sound/PipeWireSoundOutput.h"

namespace tonlark {
namespace {

using testing::eventually;
using testing::HeadlessAudioStack;
using testing::QueuedDispatcher;

constexpr double rate = 16000;

// A 500 Hz tone at 0.3, counting what it rendered and whether it ran on the calling thread.
struct Tone {
    std::atomic<std::size_t> frames{0};
    std::atomic<bool> onCaller{false};
    std::thread::id caller = std::this_thread::get_id();
    std::size_t phase = 0;  // the render's own

    SoundRender render() {
        return [this](float* out, std::size_t n) {
            if (std::this_thread::get_id() == caller) onCaller = true;
            for (std::size_t i = 0; i < n; ++i)
                out[i] = 0.3f * float(std::sin(2 * M_PI * 500 * double(phase++) / rate));
            frames += n;
        };
    }
};

struct Failures {
    std::vector<std::string> told;
    std::thread::id caller = std::this_thread::get_id();
    bool offCaller = false;

    std::function<void(std::string)> callback() {
        return [this](std::string text) {
            if (std::this_thread::get_id() != caller) offCaller = true;
            told.push_back(std::move(text));
        };
    }
};

PipeWireSoundOutput::Options optionsWith(QueuedDispatcher& queue) {
    PipeWireSoundOutput::Options options;
    options.dispatcher = queue.dispatcher();
    return options;
}

bool hasNode(testing::SinkMonitor& graph, const std::string& name) {
    const auto names = graph.nodeNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The node's description in the server's dump, or null when it is not there.
nlohmann::json dumpedNode(HeadlessAudioStack& stack, const std::string& name) {
    const auto dump = nlohmann::json::parse(stack.run({"pw-dump"}), nullptr, false);
    if (!dump.is_array()) return nullptr;
    for (const auto& object : dump) {
        if (object.value("type", "") != "PipeWire:Interface:Node") continue;
        const auto& props = object["info"]["props"];
        if (props.is_object() && props.value("node.name", "") == name) return object;
    }
    return nullptr;
}

TEST(PipeWireSoundOutput, AStartFindsAServerThatCameUpLaterAndAStopEndsTheRender) {
    QueuedDispatcher queue;
    Failures failures;
    Tone tone;
    PipeWireSoundOutput output(optionsWith(queue));
    std::string error;

    // No server yet: the start fails, says why, and nothing renders.
    EXPECT_FALSE(output.start(rate, tone.render(), failures.callback(), error));
    EXPECT_EQ(error, "No PipeWire sound server answers.");
    EXPECT_TRUE(output.noServer());
    EXPECT_FALSE(output.running());

    // The server comes up; the same output's next start reaches it.
    HeadlessAudioStack stack;
    testing::SinkMonitor speakers(HeadlessAudioStack::speakers);
    error.clear();
    ASSERT_TRUE(output.start(rate, tone.render(), failures.callback(), error)) << error;
    EXPECT_TRUE(output.running());
    EXPECT_FALSE(output.noServer());
    EXPECT_TRUE(eventually([&] { return tone.frames.load() >= std::size_t(rate / 2); }));
    EXPECT_FALSE(tone.onCaller.load()) << "the render ran on the caller's thread";
    EXPECT_GE(speakers.waitForPeak(0.1f, false, 5.0), 0) << "the tone never reached the default output";

    // What sound settings and graph tools show of it, and the format it plays in.
    const std::string name = PipeWireSoundOutput::Options{}.nodeName;
    ASSERT_TRUE(eventually([&] { return hasNode(speakers, name); }));
    const auto node = dumpedNode(stack, name);
    ASSERT_FALSE(node.is_null());
    const auto& props = node["info"]["props"];
    EXPECT_EQ(props.value("application.name", ""), "Tonlark");
    EXPECT_EQ(props.value("media.role", ""), "Music");
    EXPECT_EQ(props.value("media.class", ""), "Stream/Output/Audio");
    EXPECT_EQ(props.value("node.description", ""), "Tonlark sample mix");
    EXPECT_EQ(props.value("media.name", ""), "Sample mix");
    const auto& format = node["info"]["params"]["Format"];
    ASSERT_TRUE(format.is_array() && !format.empty()) << node.dump();
    EXPECT_EQ(format[0].value("format", ""), "F32LE");  // float in the machine's order
    EXPECT_EQ(format[0].value("channels", 0), 1);
    EXPECT_EQ(format[0].value("rate", 0), int(rate));

    // After the stop nothing renders, the speakers go quiet and the node leaves the graph.
    output.stop();
    EXPECT_FALSE(output.running());
    const std::size_t atStop = tone.frames.load();
    EXPECT_GE(speakers.waitForPeak(0.001f, true, 3.0), 0) << "the speakers still play after the stop";
    EXPECT_TRUE(eventually([&] { return !hasNode(speakers, name); }));
    EXPECT_EQ(tone.frames.load(), atStop);
    output.stop();  // again: nothing happens

    queue.drain();
    EXPECT_TRUE(failures.told.empty()) << failures.told.front();
}

TEST(PipeWireSoundOutput, TellsOnTheMainThreadWhenTheServerGoesAndNotOnceStopped) {
    HeadlessAudioStack stack;
    QueuedDispatcher queue;
    Failures failures;
    Tone tone;
    PipeWireSoundOutput output(optionsWith(queue));
    std::string error;
    ASSERT_TRUE(output.start(rate, tone.render(), failures.callback(), error)) << error;
    ASSERT_TRUE(eventually([&] { return tone.frames.load() > 0; }));

    // The server goes (and comes back): the loss is told once, on the thread that drains. The
    // server may end the stream before it closes the connection, so either can be what is told.
    stack.restartServer(false);
    EXPECT_TRUE(eventually([&] { return !failures.told.empty(); }, &queue));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    queue.drain();
    ASSERT_EQ(failures.told.size(), 1u);
    EXPECT_TRUE(failures.told[0] == "The sound server went away." ||
                failures.told[0].starts_with("The sound output failed"))
        << failures.told[0];
    EXPECT_FALSE(failures.offCaller);
    EXPECT_TRUE(output.running()) << "only the owner stops it";
    output.stop();

    // A new start reaches the server that came back.
    ASSERT_TRUE(output.start(rate, tone.render(), failures.callback(), error)) << error;
    const std::size_t before = tone.frames.load();
    EXPECT_TRUE(eventually([&] { return tone.frames.load() > before; }));

    // Lost again, but stopped before the main thread heard of it: the stale news changes nothing.
    stack.restartServer(false);
    output.stop();
    queue.drain();
    EXPECT_EQ(failures.told.size(), 1u);
}

TEST(PipeWireSoundOutput, RefusesRatesItCannotPlay) {
    QueuedDispatcher queue;
    PipeWireSoundOutput output(optionsWith(queue));
    for (double bad : {0.0, -48000.0, double(NAN), double(INFINITY), 2e6}) {
        std::string error;
        EXPECT_FALSE(output.start(bad, [](float*, std::size_t) {}, [](std::string) {}, error)) << bad;
        EXPECT_EQ(error, "The sound output does not take this rate.");
        EXPECT_FALSE(output.noServer());
    }
}

}  // namespace
}  // namespace tonlark
