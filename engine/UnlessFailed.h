#pragma once

#include <optional>

#include "engine/AudioFailure.h"

namespace tonlark {

// The value of a read whose AudioFailure only means the fact is unknown: nothing then.
template <typename Read>
auto unlessFailed(Read read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const AudioFailure&) {
        return std::nullopt;
    }
}

}  // namespace tonlark
