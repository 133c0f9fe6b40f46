/*
 * Builds the bus object over the shared system clock, a Qt timer scheduler and the preferences
 * file.
 */
#include "shell/intents/AutomationService.h"

namespace tonlark {

namespace {

ActionsBusObject::Environment environment(RunningModel runningModel, Scheduler& scheduler, const UserDefaults& stored) {
    ActionsBusObject::Environment e;
    e.runningModel = std::move(runningModel);
    e.clock = &SystemClock::shared();
    e.scheduler = &scheduler;
    e.storedDefaults = &stored;
    return e;
}

}  // namespace

// The scheduler and the stored defaults are declared before the bus object, so they exist when it
// takes their addresses and outlive it.
AutomationService::AutomationService(RunningModel runningModel, QObject* parent)
    : QObject(parent),
      scheduler_(SystemClock::shared()),
      stored_(FileUserDefaults::standardPath()),
      busObject_(environment(std::move(runningModel), scheduler_, stored_)) {}

}  // namespace tonlark
