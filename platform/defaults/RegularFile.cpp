/*
 * Reads a whole file into memory after checking, on the open descriptor, that it is a regular file
 * within the size limit. Failures come back through one error code, which carries either the
 * system's errno or a FileRefusal from the category defined here. No partial text is returned.
 */
#include "platform/defaults/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tonlark {

namespace {

class RefusalCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "file"; }
    std::string message(int value) const override {
        switch (static_cast<FileRefusal>(value)) {
            case FileRefusal::notRegular:
                return "not a regular file";
            case FileRefusal::tooLarge:
                return "file too large";
        }
        // Reached for a number outside the enum, which an error_code can still carry.
        return "unreadable file";
    }
};

class Descriptor final {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

const std::error_category& fileRefusalCategory() {
    // Error categories compare by address, so every code must refer to this one instance.
    static const RefusalCategory category;
    return category;
}

std::error_code make_error_code(FileRefusal refusal) { return {static_cast<int>(refusal), fileRefusalCategory()}; }

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                           std::error_code& error) {
    error.clear();
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before its type could
    // be checked.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        error = {errno, std::generic_category()};
        return std::nullopt;
    }
    struct stat st {};
    // Asks the descriptor rather than the path, so the checks hold for the very file read below
    // even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) {
        error = {errno, std::generic_category()};
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = FileRefusal::notRegular;
        return std::nullopt;
    }
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        error = FileRefusal::tooLarge;
        return std::nullopt;
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = {errno, std::generic_category()};
            return std::nullopt;
        }
        if (n == 0) break;
        // The text never exceeds maxBytes, so the subtraction cannot wrap. With a limit of 10 and
        // 8 bytes held, a read of 3 is refused.
        if (static_cast<std::uint64_t>(n) > maxBytes - text.size()) {
            error = FileRefusal::tooLarge;
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace tonlark
