// The defaults file: any bytes in it read without harm; the first write keeps them aside when
// they are not a clean database, and the file it writes reads back with the written value.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/defaults/FileUserDefaults.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// A private folder for the run, removed with everything in it when the run ends; memory-backed
// where the machine has it, as the writes flush to the disk otherwise.
const fs::path& folder() {
    static const tonlark::testing::TemporaryFolder scratch(fs::is_directory("/dev/shm") ? fs::path("/dev/shm")
                                                                                         : fs::temp_directory_path());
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
