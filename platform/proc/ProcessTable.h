#pragma once

#include <cstdint>

namespace tonlark {

// What the kernel tells about one process run.
struct ProcessBsdInfo {
    std::int32_t pid = 0;
    std::int32_t parentPid = 0;
    std::uint64_t startSeconds = 0;       // seconds since 1970
    std::uint64_t startMicroseconds = 0;  // 0 ... 999,999
};

// The system's process table, the source of the process facts (start time, parent, executable
// path). Any thread.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    // Fills `info` for `pid` when `size` is at least sizeof(ProcessBsdInfo) and returns the bytes
    // written (sizeof(ProcessBsdInfo)); returns 0 when the process does not exist or cannot be read.
    virtual int bsdInfo(std::int32_t pid, ProcessBsdInfo* info, int size) const = 0;
    // Writes the process's executable path, zero-terminated and cut to fit, into `buffer` and
    // returns its length in bytes; returns 0 when it is unknown.
    virtual int path(std::int32_t pid, char* buffer, std::uint32_t size) const = 0;
};

// The table of the running system, read from /proc.
class LinuxProcessTable final : public ProcessTable {
public:
    int bsdInfo(std::int32_t pid, ProcessBsdInfo* info, int size) const override;
    int path(std::int32_t pid, char* buffer, std::uint32_t size) const override;

    static const LinuxProcessTable& shared();
};

}  // namespace tonlark
