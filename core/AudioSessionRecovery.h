#pragma once

#include <filesystem>
#include <string_view>

namespace tonlark {

// The marker file that exists while any controlled session or the software master runs. A
// launch that finds it left over knows the previous session did not close cleanly. Its
// content, "pending" and a line feed, is never read back; only its existence matters.
class AudioSessionRecovery final {
public:
    static constexpr std::string_view markerContent = "pending\n";

    explicit AudioSessionRecovery(std::filesystem::path markerPath) : markerPath_(std::move(markerPath)) {}

    // StandardFolders::data() / "Tonlark" / "control-session.pending".
    static std::filesystem::path standardMarkerPath();

    // Creates the marker's folder (with missing parents) and writes the marker atomically,
    // replacing an existing one. Throws std::filesystem::filesystem_error on failure.
    void markPending() const;
    // Removes the marker unless a controlled session or the master still runs (controlActive)
    // or a teardown failed (cleanupRequired); a failed removal is swallowed.
    void clear(bool controlActive, bool cleanupRequired) const;
    // At start-up: whether a marker was left over, removing it (a failed removal is swallowed
    // and still answers true).
    bool consumeLeftoverMarker() const;

    const std::filesystem::path& markerPath() const { return markerPath_; }

private:
    std::filesystem::path markerPath_;
};

}  // namespace tonlark
