#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tonlark {

// This program's own process.
struct CurrentProcess final {
    static std::int32_t id();
    // The running executable's absolute path; nothing when it cannot be read.
    static std::optional<std::string> executablePath();
};

}  // namespace tonlark
