#pragma once

#include <string>

namespace tonlark {

// The version of this build (the project's version in CMake), the one the update check compares
// against and the support report shows.
std::string buildVersion();

}  // namespace tonlark
