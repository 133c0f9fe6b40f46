#include "core/AudioCleanup.h"

namespace tonlark::AudioCleanup {

std::vector<std::string> failureDescriptions(std::int32_t stop, std::int32_t detach,
                                             std::optional<std::int32_t> device,
                                             std::optional<std::int32_t> tap) {
    std::vector<std::string> failures;
    if (stop != 0) {
        if (stop == badDeviceStatus && detach == badDeviceStatus && device == 0 && tap == 0) {
            return failures;
        }
        failures.push_back("stop: " + std::to_string(stop));
    }
    if (detach != 0) failures.push_back("detach: " + std::to_string(detach));
    if (device && *device != 0) failures.push_back("device: " + std::to_string(*device));
    if (tap && *tap != 0) failures.push_back("tap: " + std::to_string(*tap));
    return failures;
}

}  // namespace tonlark::AudioCleanup
