/*
 * Reads facts about a process from its files under /proc, afresh on each call and without shared
 * state. Start times there count clock ticks since boot, so bsdInfo() adds the boot time from
 * /proc/stat to get seconds since 1970. The two text queries share one size-limited reader. A
 * process that has gone or cannot be read yields 0 or nothing, not an exception.
 */
#include "platform/proc/ProcessTable.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace tonlark {
namespace {

// Seconds since 1970 at which the system booted ("btime" of /proc/stat), 0 when unknown.
std::uint64_t bootTime() {
    std::ifstream stat("/proc/stat");
    std::string key;
    std::uint64_t value = 0;
    while (stat >> key) {
        if (key == "btime" && stat >> value) return value;
        // Drops the rest of the line, so that the next key read is the first word of a line.
        stat.ignore(1 << 20, '\n');
    }
    return 0;
}

// The file's text, when it can be read and is shorter than the limit.
std::optional<std::string> smallFile(const std::string& path, std::size_t limit) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text(limit, '\0');
    file.read(text.data(), static_cast<std::streamsize>(limit));
    if (file.bad()) return std::nullopt;
    const auto length = static_cast<std::size_t>(file.gcount());
    // A full buffer cannot be told from a cut-off file, so a text of exactly `limit` bytes is
    // refused too. An empty file gives an empty string.
    if (length >= limit) return std::nullopt;
    text.resize(length);
    return text;
}

}  // namespace

int LinuxProcessTable::bsdInfo(std::int32_t pid, ProcessBsdInfo* info, int size) const {
    if (info == nullptr || pid <= 0 || size < static_cast<int>(sizeof(ProcessBsdInfo))) return 0;
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return 0;
    // "pid (name) state ppid ... starttime ...": the name may hold spaces and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    // Behind the last ')' come field 3 (state) and field 4 (parent); skipping 17 more leads to
    // field 22, the start time.
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    long long parent = 0;
    fields >> state >> parent;
    std::string skip;
    for (int i = 0; i < 17 && fields; ++i) fields >> skip;  // fields 5 ... 21
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks)) return 0;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const std::uint64_t boot = bootTime();
    if (ticksPerSecond <= 0 || boot == 0) return 0;

    const auto ticks = static_cast<std::uint64_t>(ticksPerSecond);
    // `info` is written only from here on, so a call that returns 0 leaves it untouched.
    info->pid = pid;
    info->parentPid = static_cast<std::int32_t>(parent);
    // With 100 ticks per second, boot at 1000 and 12345 start ticks, this gives 1123 seconds and
    // 450000 microseconds.
    info->startSeconds = boot + startTicks / ticks;
    info->startMicroseconds = (startTicks % ticks) * 1'000'000 / ticks;
    return static_cast<int>(sizeof(ProcessBsdInfo));
}

int LinuxProcessTable::path(std::int32_t pid, char* buffer, std::uint32_t size) const {
    if (buffer == nullptr || size == 0 || pid <= 0) return 0;
    std::error_code error;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error) return 0;
    const std::string text = target.string();
    // One byte stays reserved for the terminator: a 20-byte path in a 16-byte buffer is cut to 15,
    // and 15 is returned.
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

std::optional<std::string> LinuxProcessTable::controlGroupText(std::int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    return smallFile("/proc/" + std::to_string(pid) + "/cgroup", textLimit);
}

std::optional<std::string> LinuxProcessTable::sandboxInfoText(std::int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    return smallFile("/proc/" + std::to_string(pid) + "/root/.flatpak-info", textLimit);
}

const LinuxProcessTable& LinuxProcessTable::shared() {
    static const LinuxProcessTable table;
    return table;
}

}  // namespace tonlark
