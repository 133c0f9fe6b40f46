/*
 * Turns many separate change signals into one callback by connecting them to lambdas that call
 * `changed_`. Connections are kept in two sets: one for the model, its mixer and history, made
 * once per `watch` call, and one for the listed rows, rebuilt whenever a row list changes. `watch`
 * itself never calls `changed_`, so a caller that switches models has to refresh on its own.
 */
#include "ui/window/ModelWatch.h"

#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "model/AudioHistory.h"

namespace tonlark {

ModelWatch::ModelWatch(QObject* context, std::function<void()> changed)
    : context_(context), changed_(std::move(changed)) {}

// The lambdas capture `this` but are bound to `context_`, which may live longer, so they must be
// disconnected here.
ModelWatch::~ModelWatch() {
    disconnectAll(rowConnections_);
    disconnectAll(modelConnections_);
}

void ModelWatch::disconnectAll(std::vector<QMetaObject::Connection>& connections) {
    for (const auto& c : connections) QObject::disconnect(c);
    connections.clear();
}

void ModelWatch::watch(AppModel* model) {
    disconnectAll(rowConnections_);
    disconnectAll(modelConnections_);
    model_ = model;
    if (!model) return;
    auto notify = [this] { changed_(); };
    // Reconnects the rows before notifying, so rows that just joined are already watched when
    // `changed_` runs. It drops only row connections, not the one delivering this call.
    auto rows = [this] {
        watchRows();
        changed_();
    };
    auto& c = modelConnections_;
    // Signals in one braced list must share a single pointer type, so one with another signature
    // needs its own `connect`.
    for (auto signal : {&AppModel::enabledUpdated, &AppModel::controlPausedUpdated, &AppModel::errorUpdated,
                        &AppModel::recoveryKindUpdated, &AppModel::timedMutesUpdated, &AppModel::mixerSectionUpdated,
                        &AppModel::selectedMixerAppIDUpdated, &AppModel::mixerGroupToRevealUpdated,
                        &AppModel::showsOutputSettingsUpdated, &AppModel::showsRoutesFirstUpdated,
                        &AppModel::cleanupRequiredUpdated}) {
        c.push_back(QObject::connect(model, signal, context_, notify));
    }
    for (auto signal : {&AppModel::playingUpdated, &AppModel::recentUpdated, &AppModel::waitingUpdated}) {
        c.push_back(QObject::connect(model, signal, context_, rows));
    }
    MixerWorkspace* mixer = &model->mixer();
    for (auto signal : {&MixerWorkspace::libraryUpdated, &MixerWorkspace::appliedSceneIDUpdated,
                        &MixerWorkspace::callSettingsUpdated, &MixerWorkspace::settingsRevisionUpdated,
                        &MixerWorkspace::equalizerRevisionUpdated, &MixerWorkspace::limiterRevisionUpdated,
                        &MixerWorkspace::listeningUpdated, &MixerWorkspace::duckingUpdated}) {
        c.push_back(QObject::connect(mixer, signal, context_, notify));
    }
    if (AudioHistory* history = model->history()) {
        c.push_back(QObject::connect(history, &AudioHistory::enabledUpdated, context_, notify));
    }
    watchRows();
}

void ModelWatch::watchRows() {
    disconnectAll(rowConnections_);
    // `model_` becomes null when the model is destroyed, leaving no rows to watch.
    if (!model_) return;
    auto notify = [this] { changed_(); };
    for (const AppModel::RowList* list : {&model_->playing(), &model_->recent(), &model_->waiting()}) {
        for (const auto& row : *list) {
            for (auto signal : {&SourceRow::controllingUpdated, &SourceRow::canControlUpdated,
                                &SourceRow::isPlayingNowUpdated, &SourceRow::settingUpdated}) {
                rowConnections_.push_back(QObject::connect(row.get(), signal, context_, notify));
            }
        }
    }
}

}  // namespace tonlark
