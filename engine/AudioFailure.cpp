/*
 * Builds both kinds of audio failure and composes the user's text once, at construction, so what()
 * can point into a stored string without allocating. description_ is declared last because its
 * initializer reads operation_ and reason_, which must exist by then.
 */
#include "engine/AudioFailure.h"

namespace tonlark {

namespace {

std::string describe(const std::string& operation, const std::string& reason) {
    return reason.empty() ? operation + " failed." : operation + " failed (" + reason + ").";
}

}  // namespace

AudioFailure::AudioFailure(std::string operation, std::int32_t status, bool requiresRestart)
    : operation_(std::move(operation)),
      status_(status),
      requiresRestart_(requiresRestart),
      description_(describe(operation_, reason_)) {}

AudioFailure::AudioFailure(std::string operation, AudioStatus status, const AudioSystem& system)
    : operation_(std::move(operation)),
      status_(status),
      reason_(system.statusText(status)),
      requiresRestart_(false),
      description_(describe(operation_, reason_)) {}

}  // namespace tonlark
