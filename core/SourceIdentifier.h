#pragma once

#include <string_view>

namespace tonlark {

// Source identifiers name an application (its bundle identifier or another stable name) or a
// single process run. Those of a process run begin with this prefix; they mean nothing after
// the process ends, so they are never saved, remembered or restored.
inline constexpr std::string_view processScopedSourcePrefix = "pid:";

// True when the identifier names one process run ("pid:...").
constexpr bool isProcessScopedSourceID(std::string_view id) {
    return id.starts_with(processScopedSourcePrefix);
}

}  // namespace tonlark
