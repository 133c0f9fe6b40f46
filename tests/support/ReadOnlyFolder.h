#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>

namespace tonlark::testing {

// Makes `folder` read-only (r-x for everyone) while it lives. Under root, which writes
// anywhere, the calling thread's file-system identity also becomes "nobody" meanwhile.
class ReadOnlyFolder final {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                                  std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_exec |
                                                  std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
        if (::geteuid() == 0) previousFsuid_ = ::setfsuid(65534);
    }
    ~ReadOnlyFolder() {
        if (previousFsuid_ >= 0) ::setfsuid(static_cast<uid_t>(previousFsuid_));
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::filesystem::path folder_;
    int previousFsuid_ = -1;
};

}  // namespace tonlark::testing
