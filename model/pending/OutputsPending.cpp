// TEMPORARY: weak stand-ins for two helpers of the discovery round that the software master and
// the output settings use, until their owner's (strong) definitions are in the tree; theirs
// replace these at link time. Delete this file (and its line in model/CMakeLists.txt) then.

#include "engine/ProcessMonitor.h"
#include "model/AppModel.h"

namespace tonlark {

__attribute__((weak)) AppModel::MonitorPointer AppModel::makeMonitor(
    const std::vector<AudioObjectID>& processes, std::optional<AudioObjectID> output, bool limiterEnabled,
    bool leveling, std::optional<std::vector<AudioObjectID>> excluded, float gain, float balance, double low,
    double mid, double high, double ceilingDB, double releaseMS) const {
    return std::make_shared<ProcessMonitor>(*services_.audio, processes, output, limiterEnabled, leveling,
                                            std::move(excluded), gain, balance, low, mid, high, ceilingDB, releaseMS);
}

__attribute__((weak)) void AppModel::setDiscoveredOutputs(DiscoveredOutputs outputs, bool always) {
    if (always) {
        assignAlways(discoveredOutputs_, std::move(outputs), &AppModel::discoveredOutputsUpdated);
    } else {
        assign(discoveredOutputs_, std::move(outputs), &AppModel::discoveredOutputsUpdated);
    }
}

}  // namespace tonlark
