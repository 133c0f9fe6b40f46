#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace tonlark {

// Replaces `file` with `bytes` so that every reader, and the file after a crash at any point,
// sees either the whole old content or the whole new one: the bytes go to a new temporary
// file in the same folder (named "." + file name + ".tmp" + a unique suffix, mode 0600),
// which is flushed to the disk and then renamed over `file`; the folder is flushed last.
// The folder must exist. Returns the failure, or an empty error code on success; on failure
// `file` is untouched and the temporary file is removed.
std::error_code writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Removes temporary files that writeFileAtomically left behind for `file` when its process
// was killed mid-write. Call it only while no other writer can be writing `file`.
void removeStaleTemporaryFiles(const std::filesystem::path& file);

}  // namespace tonlark
