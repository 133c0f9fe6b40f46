/*
 * Reports this process's pid and its executable, found by reading the /proc/self/exe link; a
 * failed read or empty target gives nothing.
 */
#include "platform/proc/CurrentProcess.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace tonlark {

std::int32_t CurrentProcess::id() { return static_cast<std::int32_t>(::getpid()); }

std::optional<std::string> CurrentProcess::executablePath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) return std::nullopt;
    return path.string();
}

}  // namespace tonlark
