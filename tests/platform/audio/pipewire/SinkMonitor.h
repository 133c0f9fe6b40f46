#pragma once

// Listens to what a sink plays (its monitor) from a client of its own, and measures it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tonlark::testing {

class SinkMonitor final {
public:
    struct Level {
        std::array<float, 2> peak{};
        std::array<float, 2> rms{};
        std::size_t frames = 0;
    };

    // Connects to the server of this process's environment and starts listening to the sink.
    explicit SinkMonitor(const std::string& sinkName);
    ~SinkMonitor();
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

    // The level of what the sink plays during the next `seconds` (after dropping what came before).
    Level measure(double seconds);
    // Waits, in short windows, until a window's louder channel peak is at least (or, with
    // `below`, under) the threshold; the seconds it took, or a negative value after `limit`.
    double waitForPeak(float threshold, bool below, double limit, double window = 0.02);

    // What the sink played since the last reset: the longest run of frames in which it played
    // (nearly) nothing (a tone that plays on has runs of a sample or two at its zero crossings),
    // its loudest sample, and how many frames were louder than loudLevel.
    static constexpr float loudLevel = 0.6f;
    struct Switch {
        std::size_t longestGap = 0;
        float loudest = 0;
        std::size_t loudFrames = 0;
    };
    Switch since(bool reset = false);

    // The node that drove the given node's last cycle, as the server's profiler reports it.
    std::optional<std::uint32_t> driverOf(std::uint32_t node);

    // Names of every node on the server right now, and its stream targets ("<node>=<target>").
    std::vector<std::string> nodeNames();
    std::vector<std::string> streamTargets();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tonlark::testing
