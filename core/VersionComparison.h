#pragma once

#include <string_view>

namespace tonlark {

// Whether `candidate` is strictly newer than `current`, comparing dotted versions number by
// number ("2.0.10" is newer than "2.0.9"). Empty components are dropped, a component that is
// not a plain decimal integer counts as 0 ("1-beta", "rc1"), and a missing component counts as
// 0 ("2.0" equals "2.0.0"). Never fails.
bool isNewerVersion(std::string_view candidate, std::string_view current);

}  // namespace tonlark
