#pragma once

#include "core/Json.h"

namespace tonlark {

// What kind of recovery notice goes with an error, so that the panel and the mixer window
// can offer the matching action. Encoded as its raw value, the case name.
enum class RecoveryKind {
    general,          // any other error; every new error text starts with this kind
    audioAccess,      // access to application audio failed
    restartRequired,  // a teardown failed and the application must be restarted
    interrupted,      // the previous session did not close cleanly
    shortcutTarget,   // a listening shortcut found no application to act on
};

template <>
struct JsonEnum<RecoveryKind> {
    static constexpr std::array<std::pair<RecoveryKind, std::string_view>, 5> cases{{
        {RecoveryKind::general, "general"},
        {RecoveryKind::audioAccess, "audioAccess"},
        {RecoveryKind::restartRequired, "restartRequired"},
        {RecoveryKind::interrupted, "interrupted"},
        {RecoveryKind::shortcutTarget, "shortcutTarget"},
    }};
};

}  // namespace tonlark
