// Navigation between the screens and the application lists the screens build.

#include <algorithm>
#include <set>

#include "library/MixerWorkspace.h"
#include "model/AppModel.h"

#if __has_include("model/AudioHistory.h")
#include "model/AudioHistory.h"
// Records where the user should land as model state, then asks for the mixer to be shown. The
// small setters hand a field, its new value and its signal to assign; openMixer combines them, and
// showOutputSettings and revealAttenuationControl end in openMixer, so state is set before
// showMixer runs. The const methods derive what the screens list or hint at from the library, the
// listening settings and the current rows.
#define TONLARK_HAS_AUDIO_HISTORY 1
#endif

namespace tonlark {

void AppModel::setMixerSection(MixerSection section) {
    assign(mixerSection_, section, &AppModel::mixerSectionUpdated);
}

void AppModel::setSelectedMixerAppID(const OptionalString& id) {
    assign(selectedMixerAppID_, id, &AppModel::selectedMixerAppIDUpdated);
}

void AppModel::setMixerGroupToReveal(const OptionalUuid& id) {
    assign(mixerGroupToReveal_, id, &AppModel::mixerGroupToRevealUpdated);
}

void AppModel::setShowsOutputSettings(bool shows) {
    assign(showsOutputSettings_, shows, &AppModel::showsOutputSettingsUpdated);
}

void AppModel::setShowsRoutesFirst(bool first) {
    assign(showsRoutesFirst_, first, &AppModel::showsRoutesFirstUpdated);
}

void AppModel::openMixer(MixerSection section, const std::optional<std::string>& appID) {
    setMixerSection(section);
    // Without an ID the earlier selection stays in place; it is not cleared.
    if (appID) setSelectedMixerAppID(appID);
        // The history screen opens on entries pruned to the present.
#ifdef TONLARK_HAS_AUDIO_HISTORY
    if (section == MixerSection::history && history_) history_->refresh();
#endif
    showMixer();
}

void AppModel::showOutputSettings(bool routesFirst) {
    setShowsRoutesFirst(routesFirst);
    setShowsOutputSettings(true);
    // Must follow the flag above, because the refresh returns at once while showsOutputSettings_
    // is false.
    refreshDiscoveredOutputs();
    openMixer(MixerSection::mixer);
}

// Only the app kind uses appID. A group is recorded before the mixer opens, and a session leaves
// the selection as it was.
void AppModel::revealAttenuationControl(const AttenuationControl& control, const std::string& appID) {
    switch (control.kind) {
        case AttenuationControl::Kind::group:
            setMixerGroupToReveal(control.group);
            openMixer(MixerSection::mixer);
            return;
        case AttenuationControl::Kind::session:
            openMixer(MixerSection::mixer);
            return;
        case AttenuationControl::Kind::app:
            openMixer(MixerSection::mixer, appID);
            return;
        case AttenuationControl::Kind::master:
            showOutputSettings(false);
            return;
        case AttenuationControl::Kind::ducking:
            openMixer(MixerSection::automation);
            return;
    }
}

std::vector<MixerApp> AppModel::mixerApps() const {
    std::vector<MixerApp> apps = mixer_->library().apps;
    std::set<std::string> saved;
    for (const MixerApp& app : apps) saved.insert(app.id);
    for (const RowList* list : {&playing_, &recent_, &waiting_}) {
        for (const RowPointer& row : *list) {
            // The insert reports true only for a new ID, so a library entry wins over a row and no
            // row is added twice. With a in the library, a and b playing and b and c recent, the
            // result is a, b, c.
            if (saved.insert(row->id()).second) apps.push_back(MixerApp{row->id(), row->name()});
        }
    }
    return apps;
}

std::vector<MixerApp> AppModel::pinnedMixerApps() const {
    const auto& pinned = mixer_->listening().pinnedApps;
    std::vector<MixerApp> apps = mixerApps();
    // Filtering keeps the order of mixerApps; a pinned ID found in neither the library nor the
    // rows yields no entry.
    std::erase_if(apps, [&](const MixerApp& app) { return !pinned.contains(app.id); });
    return apps;
}

// Prefers a playing row already under control, then one that could be; null when there is neither
// or the hint does not apply.
AppModel::RowPointer AppModel::liveVolumeHintRow() const {
    if (adjustedLiveVolume_ || !enabled_ || cleanupRequired_) return nullptr;
    const auto controlled = std::find_if(playing_.begin(), playing_.end(),
                                         [](const RowPointer& row) { return row->controlling(); });
    if (controlled != playing_.end()) return *controlled;
    const auto controllable = std::find_if(playing_.begin(), playing_.end(),
                                           [](const RowPointer& row) { return row->canControl(); });
    return controllable != playing_.end() ? *controllable : nullptr;
}

}  // namespace tonlark
