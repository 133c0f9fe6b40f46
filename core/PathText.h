#pragma once

#include <string>
#include <string_view>
#include <vector>

// The program's one reading of file paths as text ('/' separated, no file system access).
namespace tonlark::path {

// The non-empty components, in order ("." and ".." kept as written).
std::vector<std::string_view> components(std::string_view path);
// The last component, trailing separators ignored; empty for "/" and for empty text.
std::string_view lastComponent(std::string_view path);
// What follows the last dot of a component; empty when there is none or the dot comes first
// ("zoom.us.app" gives "app", ".hidden" nothing).
std::string_view extension(std::string_view component);
// The component without its extension and dot ("zoom.us.app" gives "zoom.us").
std::string_view withoutExtension(std::string_view component);
// "." removed and ".." resolved against what precedes it, separators made single; a relative
// path keeps the ".." it cannot resolve.
std::string standardized(std::string_view path);

}  // namespace tonlark::path
