#include "engine/ProcessMonitor.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"

namespace tonlark {

struct AppModel::PollTask final {
    std::uint64_t rounds = 0;
    bool cancelled = false;
    std::shared_ptr<ScheduledWork> next;
};

std::uint64_t AppModel::pollRounds() const { return pollTask_ ? pollTask_->rounds : 0; }

void AppModel::startMonitoring() {}
void AppModel::stopMonitoring() {}
void AppModel::suspendForSleep() {}
void AppModel::resumeAfterWake() {}
void AppModel::shutdown() {}

void AppModel::stopSessionEnteringCleanup(ProcessMonitor& monitor) {
    if (auto message = monitor.stop(); message && !cleanupRequired_) requireCleanup(*message);
}

}  // namespace tonlark
