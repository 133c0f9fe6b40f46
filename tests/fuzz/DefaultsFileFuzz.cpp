// The defaults file: any bytes in it read without harm; the first write keeps them aside when
// they are not a clean database, and the file it writes reads back with the written value.

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/defaults/FileUserDefaults.h"

namespace {

namespace fs = std::filesystem;

// A private folder for the run, removed with everything in it when the run ends. The folder's
// path is owned by the object that removes it, so the removal never reads a path already gone.
class Scratch final {
public:
    Scratch() {
        // Memory-backed where the machine has it: the writes flush to the disk otherwise.
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "tonlark-defaults-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& folder() {
    static const Scratch scratch;
    return scratch.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = folder() / "defaults.json";
    for (const auto& entry : fs::directory_iterator(folder())) fs::remove_all(entry.path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    tonlark::FileUserDefaults defaults(file);
    for (const char* key : {"a", "b", "d", "i", "s", "t", "x", ""}) (void)defaults.object(key);
    defaults.setInteger("fuzz.written", 7);
    if (!defaults.lastWriteSucceeded()) std::abort();
    if (tonlark::FileUserDefaults(file).integer("fuzz.written") != 7) std::abort();
    return 0;
}
