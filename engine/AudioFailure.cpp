#include "engine/AudioFailure.h"

namespace tonlark {

AudioFailure::AudioFailure(std::string operation, std::int32_t status, bool requiresRestart)
    : operation_(std::move(operation)),
      status_(status),
      requiresRestart_(requiresRestart),
      description_(operation_ + " failed (Core Audio " + std::to_string(status) + ").") {}

}  // namespace tonlark
