#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/proc/ProcessTable.h"

namespace tonlark {

// Process facts used by source discovery and helper ownership. Any thread; never real-time.
// A process that has exited or cannot be inspected yields the unknown value.

// Start time in microseconds since 1970; 0 when unknown.
std::uint64_t processStartTime(std::int32_t pid);
// The executable path into `buffer` (zero-terminated); its length, or 0 or less when unknown.
int readProcessPath(std::int32_t pid, char* buffer, std::uint32_t size);
// The parent's process id; -1 when unknown.
std::int32_t parentProcessID(std::int32_t pid);
// The texts of the process's control-group file and of its Flatpak sandbox's information file;
// nothing when unknown.
std::optional<std::string> processControlGroupText(std::int32_t pid);
std::optional<std::string> processSandboxInfoText(std::int32_t pid);

// The table the three functions read: the running system's unless another was installed
// (null restores the system's). The table must outlive its use.
void installProcessTable(const ProcessTable* table);

}  // namespace tonlark
