// What the desktop probe and the trivial window report of their own process: the time since it
// was launched, and its memory. Qt and the standard library only, so that the trivial window
// links nothing of the program's.
#pragma once

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tonlark::bench {

// The environment variable in which a launcher passes CLOCK_MONOTONIC, in nanoseconds, taken
// just before it started the process.
inline constexpr const char* launchedVariable = "TONLARK_PROBE_LAUNCHED_NS";

inline double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Milliseconds since the process was launched: from the launcher's clock reading when there is
// one, otherwise from the start time in /proc/self/stat (whole clock ticks, usually 10 ms).
inline double sinceLaunch() {
    if (const char* launched = std::getenv(launchedVariable); launched && *launched) {
        return monotonicMs() - double(std::strtoull(launched, nullptr, 10)) / 1e6;
    }
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 22; ++i) rest >> field;  // fields 3 … 21
    unsigned long long started = 0;
    rest >> started;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double bootMs = double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    return bootMs - double(started) * 1e3 / double(sysconf(_SC_CLK_TCK));
}

// A line of /proc/self/smaps_rollup or /proc/self/status, in kB (or as a count).
inline long procField(const char* file, const std::string& name) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    }
    return -1;
}

inline void reportMemory(const char* when) {
    std::printf("%-34s RSS %6.1f MB  PSS %6.1f MB  threads %ld\n", when,
                double(procField("/proc/self/smaps_rollup", "Rss")) / 1024,
                double(procField("/proc/self/smaps_rollup", "Pss")) / 1024, procField("/proc/self/status", "Threads"));
    std::fflush(stdout);
}

}  // namespace tonlark::bench
