#pragma once

// The three automation actions over the running program: waiting for the running model, the
// library the lists read, and the actions themselves. Main thread only.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/MixerLibrary.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/scheduler/Scheduler.h"
#include "shell/intents/MixerIntents.h"

namespace tonlark {

class AppModel;
class MixerWorkspace;

// The model the program is running, as it publishes it; null before launch and once it is gone.
using RunningModel = std::function<AppModel*()>;

// A wait for the running model (see waitForMixerWorkspace).
class MixerWorkspaceWait final : public std::enable_shared_from_this<MixerWorkspaceWait> {
public:
    static constexpr double timeout = 2.0;    // seconds of the continuous clock
    static constexpr double interval = 0.05;  // between two looks

    using Done = std::function<void(MixerWorkspace*)>;

    MixerWorkspaceWait(const Clock& clock, Scheduler& scheduler, RunningModel runningModel, Done done);

    // Ends the wait without calling `done`.
    void cancel();
    bool ended() const { return ended_; }

private:
    friend std::shared_ptr<MixerWorkspaceWait> waitForMixerWorkspace(const Clock&, Scheduler&, RunningModel,
                                                                       MixerWorkspaceWait::Done);
    void check();

    const Clock& clock_;
    Scheduler& scheduler_;
    RunningModel runningModel_;
    Done done_;
    double deadline_;
    std::shared_ptr<ScheduledWork> next_;
    bool ended_ = false;
};

// Looks for the running model at once and then every 50 ms of the continuous clock, without
// holding the main thread, for at most 2 s; `done` gets the model's workspace, or null when no
// model appeared in time. `done` may run before this returns. The caller keeps the handle for
// as long as the wait should go on.
std::shared_ptr<MixerWorkspaceWait> waitForMixerWorkspace(const Clock& clock, Scheduler& scheduler,
                                                          RunningModel runningModel, MixerWorkspaceWait::Done done);

// The running model's library, else the one stored in `stored` (read, never written).
MixerLibrary currentMixerLibrary(const RunningModel& runningModel, const UserDefaults& stored);

// The actions. Each answers its dialog text or throws MixerIntentFailure, and changes nothing
// when it throws. While the settings cannot be saved, the text goes on: "The change is not
// saved yet: Tonlark cannot save its settings (<reason>)." (and a volume is "Set", not "Saved"). A picked item is given by its id (an empty id counts as none), else the
// target is named.

// Applies the scene with its undo recorded, as the user does on screen: "Applied %1."
QString applyTonlarkScene(MixerWorkspace& workspace, const std::optional<std::string>& pickedID,
                          const std::optional<std::string>& sceneName);

// Throws invalidVolume for a percent outside 0 to 100; checked before any wait.
void checkVolumePercent(long long percent);
// Stores the application's volume (percent / 100), keeping its mute and balance: "Set %1 volume
// to %2 percent." when the running model controls the application, else "Saved %2 percent
// volume for %1."
QString setTonlarkAppVolume(MixerWorkspace& workspace, const RunningModel& runningModel,
                            const std::optional<std::string>& pickedID, const std::optional<std::string>& appName,
                            long long percent);

// Sets the group's mute (volume and balance kept): "Muted %1." or "Unmuted %1."
QString muteTonlarkGroup(MixerWorkspace& workspace, const std::optional<std::string>& pickedID,
                         const std::optional<std::string>& groupName, bool muted);

}  // namespace tonlark
