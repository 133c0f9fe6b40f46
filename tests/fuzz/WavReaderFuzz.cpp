// The WAV reader: any file is a sound or an error with its reason.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/audio/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader takes a path: hand it a file that lives in memory only.
    const int fd = ::memfd_create("wav", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    std::string error;
    const auto sound = tonlark::readWavFile("/proc/self/fd/" + std::to_string(fd), error);
    if (!sound && error.empty()) std::abort();  // a failure always says why
    ::close(fd);
    return 0;
}
