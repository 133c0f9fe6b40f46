/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target. The
 * steps run in a fixed order: write, flush, close, rename, then flush the folder. The first
 * failure is the one returned, and it skips the later steps except closing and removing the
 * temporary file.
 */
#include "platform/defaults/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tonlark {

namespace {
std::error_code lastError() { return {errno, std::generic_category()}; }

// The cleanup finds leftovers by this same prefix: "a.json" gives ".a.json.tmp".
std::string temporaryPrefix(const std::filesystem::path& file) {
    return "." + file.filename().string() + ".tmp";
}

std::error_code writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        // write may take fewer bytes than asked, so the loop goes on with the remainder.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}
}  // namespace

std::error_code writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    // The temporary file shares the target's folder because rename cannot cross file systems.
    std::string tmp = (folder / (temporaryPrefix(file) + "XXXXXX")).string();
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        return lastError();
    }
    std::error_code failure = writeAll(fd, bytes);
    if (!failure && ::fsync(fd) != 0) {
        failure = lastError();
    }
    // The descriptor is closed even after a failure, but a close error does not hide an earlier
    // one.
    if (::close(fd) != 0 && !failure) {
        failure = lastError();
    }
    if (!failure && ::rename(tmp.c_str(), file.c_str()) != 0) {
        failure = lastError();
    }
    if (failure) {
        ::unlink(tmp.c_str());
        return failure;
    }
    // The rename is durable only once the folder itself is on the disk.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new content is already in place here, so trouble flushing the folder is not reported.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

void removeStaleTemporaryFiles(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const std::string prefix = temporaryPrefix(file);
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // mkostemp appends exactly six characters.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

}  // namespace tonlark
