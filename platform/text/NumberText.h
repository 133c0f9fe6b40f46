#pragma once

#include <string>
#include <string_view>

// Numbers as the user reads them. Every function is safe to call from any thread.
namespace tonlark::text {

// A fraction (0.35) as a whole percentage ("35%") in the user's current locale: the locale's
// digits, percent sign and its placement; halves round to the even neighbour. A value that is
// not finite reads as 0.
std::string percentText(double fraction);
// The same in the locale with that ICU identifier ("en_US", "de_DE", "tr"); an unknown
// identifier falls back to the root locale's form.
std::string percentText(double fraction, std::string_view localeID);

}  // namespace tonlark::text
