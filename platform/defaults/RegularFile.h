#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace tonlark {

// Why readRegularFile refused a file that exists.
enum class FileRefusal { notRegular = 1, tooLarge };
const std::error_category& fileRefusalCategory();
std::error_code make_error_code(FileRefusal refusal);

// The whole content of the regular file at `path` (symbolic links followed), read without
// ever blocking on what is not a regular file: the file is opened with O_NONBLOCK and its
// descriptor examined before anything is read. Nothing, with `error` set, when
//  - it cannot be opened or read (the system's error; ENOENT when it does not exist);
//  - it is a directory, FIFO, socket or device (FileRefusal::notRegular);
//  - it holds more than `maxBytes` bytes (FileRefusal::tooLarge), also when it grows past
//    them while it is read.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                           std::error_code& error);

}  // namespace tonlark

template <>
struct std::is_error_code_enum<tonlark::FileRefusal> : std::true_type {};
