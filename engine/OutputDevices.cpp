/*
 * Lists the devices that can play audio and tells whether a device's volume can be set, reading
 * everything through AudioHardware and keeping no state between calls.
 */
#include "engine/OutputDevices.h"

#include <algorithm>

#include "engine/ActivityDevice.h"
#include "engine/UnlessFailed.h"
#include "platform/text/Text.h"

namespace tonlark {

std::vector<OutputDevice> listOutputDevices(const AudioHardware& hardware) {
    const auto devices =
        hardware.readAudioObjectIDs(kAudioSystemObject, AudioSelector::devices, AudioScope::global);
    std::vector<OutputDevice> list;
    for (AudioObjectID device : devices) {
        // Each device is read on its own, so one that disappears during the loop is skipped and
        // the rest are still listed.
        const auto streams = unlessFailed(
            [&] { return hardware.readAudioObjectIDs(device, AudioSelector::streams, AudioScope::output); });
        if (!streams || streams->empty()) continue;
        auto uid =
            unlessFailed([&] { return hardware.readStringProperty(device, AudioSelector::deviceUID); });
        if (!uid || uid->starts_with(activityDeviceUIDPrefix)) continue;
        // Unlike the identifier, a missing name does not cost the device its place, since settings
        // refer to it by uid.
        auto name = unlessFailed([&] {
                        return hardware.readStringProperty(device, AudioSelector::name);
                    }).value_or(OutputDevice::fallbackName);
        list.push_back({device, std::move(*uid), std::move(name)});
    }
    std::stable_sort(list.begin(), list.end(), [](const OutputDevice& a, const OutputDevice& b) {
        return text::compareNatural(a.name, b.name) < 0;
    });
    return list;
}

bool hasSettableOutputVolume(const AudioHardware& hardware, AudioObjectID device) {
    AudioSystem& system = hardware.system();
    // A device may have no volume on its main element but one per channel: if element 0 lacks the
    // property and element 1 can be set, the answer is true.
    for (std::uint32_t element : {0u, 1u, 2u}) {
        const AudioPropertyAddress address{AudioSelector::volumeScalar, AudioScope::output, element};
        if (!system.hasProperty(device, address)) continue;
        bool settable = false;
        // The flag counts only when the query itself succeeded.
        if (system.isPropertySettable(device, address, settable) == AudioStatusCode::ok && settable)
            return true;
    }
    return false;
}

}  // namespace tonlark
