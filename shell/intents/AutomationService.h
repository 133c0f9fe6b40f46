#pragma once

// The automation actions as the running program offers them: over the model it publishes, the
// machine's clocks, the main loop's timers and, while no model runs, the library in the
// program's preferences file (read only). Main thread only.

#include <QObject>

#include "platform/defaults/FileUserDefaults.h"
#include "platform/scheduler/QtScheduler.h"
#include "shell/intents/ActionsBusObject.h"

namespace tonlark {

class AutomationService final : public QObject {
    Q_OBJECT

public:
    explicit AutomationService(RunningModel runningModel, QObject* parent = nullptr);

    // The object to offer at ActionsBusObject::path.
    ActionsBusObject& busObject() { return busObject_; }

private:
    QtScheduler scheduler_;
    FileUserDefaults stored_;
    ActionsBusObject busObject_;
};

}  // namespace tonlark
