#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "engine/AudioFailure.h"

namespace tonlark {

inline void PrintTo(const AudioFailure& f, std::ostream* os) {
    *os << '"' << f.errorDescription() << '"' << (f.requiresRestart() ? " (restart)" : "");
}

namespace testing {

// The AudioFailure that `call` throws; a test failure when it throws none.
template <typename F>
AudioFailure failureOf(F call) {
    try {
        call();
    } catch (const AudioFailure& f) {
        return f;
    }
    ADD_FAILURE() << "no AudioFailure was thrown";
    return AudioFailure("none", 0);
}

}  // namespace testing
}  // namespace tonlark
