/*
 * Turns the build's version macro into a string for callers.
 */
#include "model/BuildVersion.h"

#include "model/BuildVersion.inc"

namespace tonlark {

std::string buildVersion() { return TONLARK_BUILD_VERSION; }

}  // namespace tonlark
