#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tonlark {

// What the kernel tells about one process run.
struct ProcessBsdInfo {
    std::int32_t pid = 0;
    std::int32_t parentPid = 0;
    std::uint64_t startSeconds = 0;       // seconds since 1970
    std::uint64_t startMicroseconds = 0;  // 0 ... 999,999
};

// The system's process table, the source of the process facts (start time, parent, executable
// path, control group, sandbox). Any thread.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    // Fills `info` for `pid` when `size` is at least sizeof(ProcessBsdInfo) and returns the bytes
    // written (sizeof(ProcessBsdInfo)); returns 0 when the process does not exist or cannot be read.
    virtual int bsdInfo(std::int32_t pid, ProcessBsdInfo* info, int size) const = 0;
    // Writes the process's executable path, zero-terminated and cut to fit, into `buffer` and
    // returns its length in bytes; returns 0 when it is unknown.
    virtual int path(std::int32_t pid, char* buffer, std::uint32_t size) const = 0;
    // The text of the process's control-group file; nothing when it cannot be read or is
    // textLimit bytes or longer.
    virtual std::optional<std::string> controlGroupText(std::int32_t pid) const = 0;
    // The text of the information file of the Flatpak sandbox the process runs in; nothing
    // outside a sandbox, when it cannot be read, or when it is textLimit bytes or longer.
    virtual std::optional<std::string> sandboxInfoText(std::int32_t pid) const = 0;

    static constexpr std::size_t textLimit = 262144;
};

// The table of the running system, read from /proc.
class LinuxProcessTable final : public ProcessTable {
public:
    int bsdInfo(std::int32_t pid, ProcessBsdInfo* info, int size) const override;
    int path(std::int32_t pid, char* buffer, std::uint32_t size) const override;
    // /proc/<pid>/cgroup
    std::optional<std::string> controlGroupText(std::int32_t pid) const override;
    // /proc/<pid>/root/.flatpak-info
    std::optional<std::string> sandboxInfoText(std::int32_t pid) const override;

    static const LinuxProcessTable& shared();
};

}  // namespace tonlark
