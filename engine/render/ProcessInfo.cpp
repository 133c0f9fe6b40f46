/*
 * Answers each query from the table installed at that moment, or the shared Linux one when none
 * is, and turns an incomplete basic-information read into 0 or -1.
 */
#include "engine/render/ProcessInfo.h"

#include <atomic>

namespace tonlark {
namespace {

std::atomic<const ProcessTable*> installed{nullptr};

// The acquire load pairs with the release store in installProcessTable, so a thread that sees a
// new pointer also sees the table's contents.
const ProcessTable& table() {
    const ProcessTable* t = installed.load(std::memory_order_acquire);
    return t != nullptr ? *t : LinuxProcessTable::shared();
}

}  // namespace

void installProcessTable(const ProcessTable* t) { installed.store(t, std::memory_order_release); }

std::uint64_t processStartTime(std::int32_t pid) {
    ProcessBsdInfo info;
    if (table().bsdInfo(pid, &info, sizeof info) != static_cast<int>(sizeof info)) return 0;
    // 5 s and 250 us give 5000250.
    return info.startSeconds * 1'000'000 + info.startMicroseconds;
}

int readProcessPath(std::int32_t pid, char* buffer, std::uint32_t size) { return table().path(pid, buffer, size); }

std::int32_t parentProcessID(std::int32_t pid) {
    ProcessBsdInfo info;
    // Unknown is -1 because 0 is a real parent id, that of process 1.
    if (table().bsdInfo(pid, &info, sizeof info) != static_cast<int>(sizeof info)) return -1;
    return info.parentPid;
}

std::optional<std::string> processControlGroupText(std::int32_t pid) { return table().controlGroupText(pid); }

std::optional<std::string> processSandboxInfoText(std::int32_t pid) { return table().sandboxInfoText(pid); }

}  // namespace tonlark
