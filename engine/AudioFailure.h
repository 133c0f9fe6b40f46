#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "platform/audio/AudioSystem.h"

namespace tonlark {

// A failed step of the audio hardware, named in words a user can read, with the status the
// audio system returned (-1 when the failure is not an audio-system status) and the audio
// system's own words for it. requiresRestart marks a failure that left audio resources that
// could not be released; its operation text then already holds the cleanup message.
class AudioFailure final : public std::exception {
public:
    // A failure of the program's own, without the audio system's words.
    AudioFailure(std::string operation, std::int32_t status, bool requiresRestart = false);
    // A status the audio system returned, described in its own words.
    AudioFailure(std::string operation, AudioStatus status, const AudioSystem& system);

    const std::string& operation() const { return operation_; }
    std::int32_t status() const { return status_; }
    // The audio system's words for the status ("PipeWire: No such file or directory"); empty
    // for a failure of the program's own.
    const std::string& reason() const { return reason_; }
    bool requiresRestart() const { return requiresRestart_; }

    // The operation, " failed", then the reason in parentheses when there is one, and ".".
    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const AudioFailure& a, const AudioFailure& b) {
        return a.operation_ == b.operation_ && a.status_ == b.status_ && a.reason_ == b.reason_ &&
               a.requiresRestart_ == b.requiresRestart_;
    }

private:
    std::string operation_;
    std::int32_t status_;
    std::string reason_;
    bool requiresRestart_;
    std::string description_;
};

// The text a failure shows the user: an audio failure's description, or, when it requires a
// restart, its operation as it is (that text already holds the cleanup message); anything else
// its own description.
inline std::string failureText(const std::exception& failure) {
    if (const auto* audio = dynamic_cast<const AudioFailure*>(&failure)) {
        return audio->requiresRestart() ? audio->operation() : audio->errorDescription();
    }
    return failure.what();
}

// Whether a failure left audio resources behind that only a restart releases.
inline bool failureRequiresRestart(const std::exception& failure) {
    const auto* audio = dynamic_cast<const AudioFailure*>(&failure);
    return audio && audio->requiresRestart();
}

// The audio-system status a failure carries; none for a failure that is not an audio failure.
inline std::optional<std::int32_t> failureStatus(const std::exception& failure) {
    if (const auto* audio = dynamic_cast<const AudioFailure*>(&failure)) return audio->status();
    return std::nullopt;
}

}  // namespace tonlark
