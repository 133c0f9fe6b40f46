/*
 * Keeps a marker file on disk as a sign of unfinished work: failing to write it throws, while
 * failing to remove it does not.
 */
#include "core/AudioSessionRecovery.h"

#include "platform/defaults/AtomicFile.h"
#include "platform/defaults/StandardFolders.h"

namespace tonlark {

namespace fs = std::filesystem;

fs::path AudioSessionRecovery::standardMarkerPath() {
    return StandardFolders::data() / "Tonlark" / "control-session.pending";
}

void AudioSessionRecovery::markPending() const {
    std::error_code ec;
    // A bare file name has an empty parent path, so there is no folder to create and ec stays
    // clear.
    if (markerPath_.has_parent_path()) fs::create_directories(markerPath_.parent_path(), ec);
    if (ec) {
        throw fs::filesystem_error("cannot create the folder of the session marker",
                                   markerPath_.parent_path(), ec);
    }
    ec = writeFileAtomically(markerPath_, markerContent);
    if (ec) {
        throw fs::filesystem_error("cannot write the session marker", markerPath_, ec);
    }
}

void AudioSessionRecovery::clear(bool controlActive, bool cleanupRequired) const {
    if (controlActive || cleanupRequired) return;
    std::error_code ignored;
    fs::remove(markerPath_, ignored);
}

bool AudioSessionRecovery::consumeLeftoverMarker() const {
    std::error_code ec;
    // The link itself is examined, not its target, so a marker that is a dangling symbolic link
    // still counts as left over.
    if (!fs::exists(fs::symlink_status(markerPath_, ec))) return false;
    fs::remove(markerPath_, ec);
    return true;
}

}  // namespace tonlark
