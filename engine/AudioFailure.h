#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace tonlark {

// A failed step of the audio hardware, named in words a user can read, with the status the
// audio system returned (-1 when the failure is not an audio-system status). requiresRestart
// marks a failure that left audio resources that could not be released; its operation text
// then already holds the cleanup message.
class AudioFailure final : public std::exception {
public:
    AudioFailure(std::string operation, std::int32_t status, bool requiresRestart = false);

    const std::string& operation() const { return operation_; }
    std::int32_t status() const { return status_; }
    bool requiresRestart() const { return requiresRestart_; }

    // Always the operation, " failed (Core Audio ", the status in signed decimal and ")."
    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const AudioFailure& a, const AudioFailure& b) {
        return a.operation_ == b.operation_ && a.status_ == b.status_ &&
               a.requiresRestart_ == b.requiresRestart_;
    }

private:
    std::string operation_;
    std::int32_t status_;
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
