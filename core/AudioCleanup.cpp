/*
 * Collects one text per non-zero status, so several failed steps of one teardown are all reported
 * together.
 */
#include "core/AudioCleanup.h"

namespace tonlark::AudioCleanup {

std::vector<std::string> failureDescriptions(std::int32_t stop, std::int32_t detach,
                                             std::optional<std::int32_t> device,
                                             std::optional<std::int32_t> tap,
                                             const std::function<std::string(std::int32_t)>& describe) {
    const auto text = [&](std::int32_t status) { return describe ? describe(status) : std::to_string(status); };
    std::vector<std::string> failures;
    if (stop != 0) {
        // An absent optional never equals 0, so this exemption needs a device and a tap that were
        // both really destroyed. With a device status of 0 but no tap, both "bad device" answers
        // are still reported as stop and detach.
        if (stop == badDeviceStatus && detach == badDeviceStatus && device == 0 && tap == 0) {
            return failures;
        }
        failures.push_back("stop: " + text(stop));
    }
    if (detach != 0) failures.push_back("detach: " + text(detach));
    if (device && *device != 0) failures.push_back("device: " + text(*device));
    if (tap && *tap != 0) failures.push_back("tap: " + text(*tap));
    return failures;
}

}  // namespace tonlark::AudioCleanup
