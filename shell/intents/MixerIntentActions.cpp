/*
 * Finds the running model's workspace by polling, and carries out the scene, volume and mute
 * actions on it. Each action resolves its target in the workspace's library first, and a failed
 * resolution throws before anything changes. It then makes the change through the workspace, asks
 * again whether the settings can be saved, and words its answer accordingly.
 */
#include "shell/intents/MixerIntentActions.h"

#include <QCoreApplication>

#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "model/SourceRow.h"

namespace tonlark {

namespace {

// An empty id becomes none here, so that the typed name is used; passed on as it is, an app's
// empty id would be looked up and end as missingItem.
std::optional<std::string> picked(const std::optional<std::string>& id) {
    if (!id || id->empty()) return std::nullopt;
    return id;
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

MixerWorkspaceWait::MixerWorkspaceWait(const Clock& clock, Scheduler& scheduler, RunningModel runningModel, Done done)
    : clock_(clock),
      scheduler_(scheduler),
      runningModel_(std::move(runningModel)),
      done_(std::move(done)),
      deadline_(clock.continuous() + timeout) {}

// The flag is set as well as cancelling the timer, so a look that still arrives does nothing.
void MixerWorkspaceWait::cancel() {
    ended_ = true;
    if (next_) next_->cancel();
    next_.reset();
}

void MixerWorkspaceWait::check() {
    if (ended_) return;
    AppModel* model = runningModel_ ? runningModel_() : nullptr;
    // The model is looked up before the time is compared, so one found on a late look still
    // counts. A wait begun at 10.0 looks again while the clock is below 12.0; from 12.0 on it
    // gives up with null.
    if (!model && clock_.continuous() < deadline_) {
        // The timer holds only a weak pointer: once the caller drops its handle, a pending look
        // finds nothing and the polling stops.
        const std::weak_ptr<MixerWorkspaceWait> weak = weak_from_this();
        next_ = scheduler_.runAt(clock_.continuous() + interval, [weak] {
            if (const auto self = weak.lock()) self->check();
        });
        return;
    }
    ended_ = true;
    next_.reset();
    // The callback moves to a local, so what it captured is released when this returns instead of
    // staying for as long as the handle is kept.
    const Done done = std::move(done_);
    done(model ? &model->mixer() : nullptr);
}

std::shared_ptr<MixerWorkspaceWait> waitForMixerWorkspace(const Clock& clock, Scheduler& scheduler,
                                                          RunningModel runningModel, MixerWorkspaceWait::Done done) {
    // The first look comes after make_shared because check() needs weak_from_this(), which is
    // still empty inside the constructor.
    auto wait = std::make_shared<MixerWorkspaceWait>(clock, scheduler, std::move(runningModel), std::move(done));
    wait->check();
    return wait;
}

MixerLibrary currentMixerLibrary(const RunningModel& runningModel, const UserDefaults& stored) {
    if (AppModel* model = runningModel ? runningModel() : nullptr) return model->mixer().library();
    return storedMixerLibrary(stored);
}

namespace {

// The answer of an action, told that its change is not saved when the settings cannot be saved.
QString toldIfUnsaved(MixerWorkspace& workspace, QString answer) {
    // Refreshed after the action's change, so the text reflects the state the change left behind.
    workspace.refreshSaveProblem();
    if (workspace.saveProblem().empty()) return answer;
    return answer + QLatin1Char(' ') +
           QCoreApplication::translate("MixerIntents",
                                       "The change is not saved yet: Tonlark cannot save its settings (%1).")
               .arg(fromUtf8(workspace.saveProblem()));
}

}  // namespace

QString applyTonlarkScene(MixerWorkspace& workspace, const std::optional<std::string>& pickedID,
                          const std::optional<std::string>& sceneName) {
    const AudioScene& scene = resolveSavedItem(workspace.library().scenes, pickedUuid(picked(pickedID)), sceneName,
                                               [](const AudioScene& s) -> const std::string& { return s.name; });
    // The scene is a reference into the workspace's library, so its id and name are copied before
    // applying can alter that library.
    const Uuid id = scene.id;
    const QString name = fromUtf8(scene.name);
    workspace.applySavedScene(id);
    return toldIfUnsaved(workspace, QCoreApplication::translate("MixerIntents", "Applied %1.").arg(name));
}

void checkVolumePercent(long long percent) {
    if (percent < 0 || percent > 100) throw MixerIntentFailure(MixerIntentError::invalidVolume);
}

QString setTonlarkAppVolume(MixerWorkspace& workspace, const RunningModel& runningModel,
                            const std::optional<std::string>& pickedID, const std::optional<std::string>& appName,
                            long long percent) {
    // Checked before the target, so 101 percent for an unknown name reports invalidVolume, not
    // missingItem.
    checkVolumePercent(percent);
    const MixerApp app = resolveSavedApp(workspace.library().apps, picked(pickedID), appName);
    // Dividing by 100.0 keeps the fraction: 35 percent is stored as 0.35.
    workspace.setVolume(app.id, static_cast<double>(percent) / 100.0);

    AppModel* model = runningModel ? runningModel() : nullptr;
    const auto row = model ? model->rowForID(app.id) : nullptr;
    const QString name = fromUtf8(app.name);
    workspace.refreshSaveProblem();
    // "Saved" is left for an application that is not being controlled while saving works. With a
    // save problem the answer says "Set", and toldIfUnsaved adds the reason.
    if ((row && row->controlling()) || !workspace.saveProblem().empty()) {
        return toldIfUnsaved(workspace, QCoreApplication::translate("MixerIntents", "Set %1 volume to %2 percent.")
                                            .arg(name, QString::number(percent)));
    }
    return QCoreApplication::translate("MixerIntents", "Saved %1 percent volume for %2.")
        .arg(QString::number(percent), name);
}

QString muteTonlarkGroup(MixerWorkspace& workspace, const std::optional<std::string>& pickedID,
                         const std::optional<std::string>& groupName, bool muted) {
    AppGroup group = resolveSavedItem(workspace.library().groups, pickedUuid(picked(pickedID)), groupName,
                                      [](const AppGroup& g) -> const std::string& { return g.name; });
    // Only the mute changes on this copy of the group, so updateGroup hands back its volume and
    // balance as they were.
    group.setting.muted = muted;
    const QString name = fromUtf8(group.name);
    workspace.updateGroup(group);
    return toldIfUnsaved(workspace, muted ? QCoreApplication::translate("MixerIntents", "Muted %1.").arg(name)
                                          : QCoreApplication::translate("MixerIntents", "Unmuted %1.").arg(name));
}

}  // namespace tonlark
