/*
 * Offers the app model's listening settings, outputs and playing sources to QML through three
 * objects. Their getters work out results from the model at each read, and a shared changed signal
 * tells bindings to read again. Changes go to the model or its mixer, and the views follow when
 * those signal an update. Setting another model first cuts the connections to the old one. Without
 * a model, getters give empty or default values and changes do nothing.
 */
#include "ui/settings/ListeningSettingsView.h"

#include <QDateTime>
#include <QLocale>
#include <QVariantMap>
#include <optional>
#include <set>

#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "model/SourceRow.h"
#include "ui/kit/Symbol.h"

namespace tonlark {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// OutputRouting shows rows with such IDs as monitor-only, whatever the row itself says about
// control.
bool isProcessRun(const std::string& id) { return id.starts_with("pid:"); }

// Connects every change that the listening views read: the listening settings, the active
// device, the library's scenes, and the model's outputs, timed mutes and key tap.
void follow(AppModel* model, QObject* receiver, const std::function<void()>& notify) {
    if (!model) return;
    // The mixer is a sender of its own beside the model, so unfollow() has to disconnect both. The
    // receiver is the connections' context object, which ends them when it is destroyed.
    MixerWorkspace* workspace = &model->mixer();
    QObject::connect(workspace, &MixerWorkspace::listeningUpdated, receiver, notify);
    QObject::connect(workspace, &MixerWorkspace::activeDeviceUIDUpdated, receiver, notify);
    QObject::connect(workspace, &MixerWorkspace::libraryUpdated, receiver, notify);
    QObject::connect(model, &AppModel::outputsUpdated, receiver, notify);
    QObject::connect(model, &AppModel::timedMutesUpdated, receiver, notify);
    QObject::connect(model, &AppModel::volumeKeysReadyUpdated, receiver, notify);
}

// Call this before the model pointer is replaced, as the old mixer is reached through the old
// model. Skipping it would leave the receiver announcing changes of a model it no longer shows.
void unfollow(AppModel* model, QObject* receiver) {
    if (!model) return;
    QObject::disconnect(model, nullptr, receiver, nullptr);
    QObject::disconnect(&model->mixer(), nullptr, receiver, nullptr);
}

// The one caller tests the result for null and does not read through the pointer.
const OutputDevice* outputWithUID(const AppModel& model, const std::string& uid) {
    for (const OutputDevice& device : model.outputs()) {
        if (device.uid == uid) return &device;
    }
    return nullptr;
}

}  // namespace

// ---- ListeningCards ----

ListeningCards::ListeningCards(QObject* parent) : QObject(parent) {}

QObject* ListeningCards::modelObject() const { return model_; }

void ListeningCards::setModelObject(QObject* model) {
    // An object that is not an AppModel casts to null and so detaches the current model.
    auto* typed = qobject_cast<AppModel*>(model);
    if (typed == model_) return;
    unfollow(model_, this);
    model_ = typed;
    follow(model_, this, [this] { emit changed(); });
    emit modelChanged();
    emit changed();
}

bool ListeningCards::autoRestore() const { return model_ && model_->mixer().listening().autoRestore; }

bool ListeningCards::autoControlNewApps() const {
    // The setting is optional; one that was never set reads as off.
    return model_ && model_->mixer().listening().autoControlNewApps.value_or(false);
}

bool ListeningCards::masterEnabled() const { return model_ && model_->mixer().listening().masterEnabled; }

bool ListeningCards::volumeKeys() const { return model_ && model_->mixer().listening().volumeKeys; }

// volumeKeys() is true only with a model, so the pointer needs no second check.
bool ListeningCards::showsVolumeKeysHint() const { return volumeKeys() && !model_->volumeKeysReady(); }

bool ListeningCards::deviceProfiles() const { return model_ && model_->mixer().listening().deviceProfiles; }

bool ListeningCards::hasActiveDevice() const { return model_ && model_->mixer().activeDeviceUID().has_value(); }

QString ListeningCards::activeDeviceUID() const {
    return hasActiveDevice() ? qs(*model_->mixer().activeDeviceUID()) : QString();
}

// The name comes from the names saved in the settings, not from the list of present outputs. A
// device without a saved name gets the general label.
QString ListeningCards::activeDeviceName() const {
    if (hasActiveDevice()) {
        const auto& names = model_->mixer().listening().deviceNames;
        if (auto found = names.find(*model_->mixer().activeDeviceUID()); found != names.end()) {
            return qs(found->second);
        }
    }
    return tr("Current output");
}

// The symbol is chosen from the name alone, so the fallback label also decides it when no name is
// saved.
QString ListeningCards::activeDeviceSymbol() const { return outputDeviceSymbol(activeDeviceName()); }

QVariantList ListeningCards::sceneChoices() const {
    // The assigned ID is empty when no scene is assigned, which equals the ID of the "None"
    // choice, so that choice is then marked selected.
    const QString assigned = deviceSceneID();
    const auto choice = [&assigned](const QString& text, const QString& id) {
        return QVariantMap{{QStringLiteral("text"), text},
                           {QStringLiteral("id"), id},
                           {QStringLiteral("value"), id},
                           {QStringLiteral("selected"), id == assigned}};
    };
    QVariantList choices{choice(tr("None"), QString())};
    if (!model_) return choices;
    for (const AudioScene& scene : model_->mixer().library().scenes) choices.append(choice(qs(scene.name), qs(scene.id.text())));
    return choices;
}

QString ListeningCards::deviceSceneID() const {
    if (!hasActiveDevice()) return {};
    const auto& scenes = model_->mixer().listening().deviceScenes;
    const auto found = scenes.find(*model_->mixer().activeDeviceUID());
    return found == scenes.end() ? QString() : qs(found->second.text());
}

// An assigned scene that the library no longer holds matches no choice. The text then falls back
// to "None", though no choice in the list is marked selected.
QString ListeningCards::deviceSceneText() const {
    const QString id = deviceSceneID();
    for (const QVariant& choice : sceneChoices()) {
        const QVariantMap entry = choice.toMap();
        if (entry.value(QStringLiteral("id")).toString() == id) return entry.value(QStringLiteral("text")).toString();
    }
    return tr("None");
}

void ListeningCards::setAutoRestore(bool on) {
    if (model_) model_->mixer().setAutoRestore(on);
}

void ListeningCards::setAutoControlNewApps(bool on) {
    if (model_) model_->mixer().setAutoControlNewApps(on);
}

void ListeningCards::chooseAppsInMixer() {
    if (model_) model_->openMixer(MixerSection::mixer);
}

void ListeningCards::setMasterEnabled(bool on) {
    if (model_) model_->mixer().setMasterEnabled(on);
}

void ListeningCards::setVolumeKeys(bool on) {
    if (!model_) return;
    // The setting is stored before the model is asked to act on it. retryVolumeKeys() repeats only
    // the second step and leaves the stored setting alone.
    model_->mixer().setVolumeKeys(on);
    model_->syncVolumeKeys(on);
}

void ListeningCards::retryVolumeKeys() {
    if (model_) model_->syncVolumeKeys(true);
}

void ListeningCards::setDeviceProfiles(bool on) {
    if (!model_) return;
    model_->mixer().setDeviceProfiles(on);
    // The save comes after the switch, so it runs with the new setting in place. It is called for
    // both directions of the switch.
    model_->mixer().saveDeviceProfile();
}

void ListeningCards::saveDeviceProfile() {
    if (model_) model_->mixer().saveDeviceProfile();
}

// The caller names the device, so a change of the active device while a menu is open does not send
// the choice to the wrong one. An empty scene ID removes the assignment.
void ListeningCards::chooseDeviceScene(const QString& deviceUID, const QString& sceneID) {
    if (!model_ || deviceUID.isEmpty()) return;
    std::optional<Uuid> scene;
    if (!sceneID.isEmpty()) {
        // Malformed IDs and IDs of scenes not in the library are ignored, so this method stores no
        // assignment to an unknown scene.
        scene = Uuid::parse(sceneID.toStdString());
        if (!scene) return;
        bool saved = false;
        for (const AudioScene& s : model_->mixer().library().scenes) saved = saved || s.id == *scene;
        if (!saved) return;
    }
    const std::string uid = deviceUID.toStdString();
    model_->mixer().updateListening([&](ListeningSettings& s) {
        if (scene) {
            s.deviceScenes[uid] = *scene;
        } else {
            // Removing the entry is how "None" is stored: deviceSceneID() reads a missing entry as
            // an empty ID.
            s.deviceScenes.erase(uid);
        }
    });
}

// ---- AppListening ----

AppListening::AppListening(QObject* parent) : QObject(parent) {}

QObject* AppListening::modelObject() const { return model_; }

void AppListening::setModelObject(QObject* model) {
    auto* typed = qobject_cast<AppModel*>(model);
    if (typed == model_) return;
    unfollow(model_, this);
    model_ = typed;
    follow(model_, this, [this] { emit changed(); });
    // The model and the app ID share this signal, since every result here depends on both. The
    // changed signal that follows makes bindings read the results again.
    emit inputsChanged();
    emit changed();
}

void AppListening::setAppID(const QString& id) {
    if (id == appID_) return;
    appID_ = id;
    emit inputsChanged();
    emit changed();
}

QVariantList AppListening::routeEntries() const {
    QVariantList entries;
    const auto entry = [](const QString& text, const QString& uid, bool selected, bool disconnected) {
        return QVariantMap{{QStringLiteral("text"), text},
                           {QStringLiteral("uid"), uid},
                           {QStringLiteral("value"), uid},
                           {QStringLiteral("selected"), selected},
                           {QStringLiteral("disconnected"), disconnected}};
    };
    // Stays empty both for an app without a saved route and when there is no model. In both cases
    // the app follows the system output.
    std::optional<std::string> route;
    if (model_) {
        const auto& routes = model_->mixer().listening().routes;
        if (auto found = routes.find(id()); found != routes.end()) route = found->second;
    }
    entries.append(entry(tr("Follow system output"), QString(), !route, false));
    if (!model_) return entries;
    for (const OutputDevice& device : model_->outputs()) {
        // An empty UID already stands for "Follow system output" in these entries, so a device
        // without a UID could not be told apart from it.
        if (device.uid.empty()) continue;
        // Comparing an empty optional with a string gives false, so no device is selected while
        // the app follows the system output.
        entries.append(entry(qs(device.name), qs(device.uid), route == device.uid, false));
    }
    // A route to an absent device stays in the list as the selected entry, so the saved choice
    // remains visible. With the saved name "Headphones" it reads "Headphones · disconnected".
    if (route && !outputWithUID(*model_, *route)) {
        const auto& names = model_->mixer().listening().deviceNames;
        const auto name = names.find(*route);
        const QString saved = name != names.end() ? qs(name->second) : tr("Saved output");
        entries.append(entry(tr("%1 · disconnected").arg(saved), qs(*route), true, true));
    }
    return entries;
}

// Uses the same entries as the menu, so the closed control and its selected row show the same
// text.
QString AppListening::routeText() const {
    for (const QVariant& value : routeEntries()) {
        const QVariantMap e = value.toMap();
        if (e.value(QStringLiteral("selected")).toBool()) return e.value(QStringLiteral("text")).toString();
    }
    return tr("Follow system output");
}

bool AppListening::hasTimedMute() const {
    return model_ && model_->timedMutes().contains(AppModel::MuteTarget::app(id()));
}

QString AppListening::timedMuteText() const {
    if (!model_) return {};
    const auto found = model_->timedMutes().find(AppModel::MuteTarget::app(id()));
    if (found == model_->timedMutes().end()) return {};
    // The stored end is in seconds and Qt wants milliseconds. Only the time of day is shown, so an
    // end after midnight carries no date.
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(qint64(found->second.secondsSince1970 * 1000));
    return tr("Muted until %1 · End mute").arg(QLocale().toString(end.time(), QLocale::ShortFormat));
}

bool AppListening::pinned() const { return model_ && model_->mixer().listening().pinnedApps.contains(id()); }

bool AppListening::restores() const {
    if (!model_) return false;
    const ListeningSettings& listening = model_->mixer().listening();
    // Either condition is enough: an app missing from the restored list still reads true while
    // shouldControl() accepts it.
    return listening.restoredApps.contains(id()) || listening.shouldControl(id());
}

bool AppListening::autoRestore() const { return model_ && model_->mixer().listening().autoRestore; }

void AppListening::chooseRoute(const QString& uid) {
    // Without an app ID the route would be filed under an empty key.
    if (!model_ || appID_.isEmpty()) return;
    std::optional<std::string> device;
    // An empty UID becomes nullopt, the form in which the choice to follow the system output is
    // passed on.
    if (!uid.isEmpty()) device = uid.toStdString();
    // The callback captures the model rather than this object, so it does not depend on the QML
    // object staying alive. It hands the settings, the app and the target to the model's own
    // setRoute.
    AppModel* model = model_;
    model->mixer().setRoute(id(), device,
                            [model](ListeningSettings& s, const std::string& app, const std::optional<std::string>& to) {
                                model->setRoute(s, app, to);
                            });
}

void AppListening::endTimedMute() {
    // Passing no time ends the mute.
    if (model_) model_->setTimedMute(AppModel::MuteTarget::app(id()), std::nullopt);
}

void AppListening::setPinned(bool pinned) {
    if (model_ && !appID_.isEmpty()) model_->mixer().setPinned(id(), pinned);
}

void AppListening::setRestores(bool restores) {
    if (model_ && !appID_.isEmpty()) model_->mixer().setRestoreMembership(id(), restores);
}

void AppListening::openAutomation() {
    if (model_) model_->openMixer(MixerSection::automation);
}

// ---- OutputRouting ----

OutputRouting::OutputRouting(QObject* parent) : QObject(parent) {}

QObject* OutputRouting::modelObject() const { return model_; }

void OutputRouting::setModelObject(QObject* model) {
    auto* typed = qobject_cast<AppModel*>(model);
    if (typed == model_) return;
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = typed;
    if (model_) {
        connect(model_, &AppModel::playingUpdated, this, [this] {
            // The rows are watched anew before the signal, so a control change right after it is
            // not missed.
            watchRows();
            emit changed();
        });
        connect(model_, &AppModel::outputsUpdated, this, &OutputRouting::changed);
        connect(model_, &AppModel::discoveredOutputsUpdated, this, &OutputRouting::changed);
    }
    // Needed for a null model too, as it drops the connections to the old model's rows.
    watchRows();
    emit modelChanged();
    emit changed();
}

void OutputRouting::watchRows() {
    // All connections are dropped and made again whenever the playing list changes. Adding only
    // the new ones on top would connect a row that stayed in the list twice and send changed twice
    // for it.
    for (const auto& connection : rowConnections_) disconnect(connection);
    rowConnections_.clear();
    if (!model_) return;
    for (const auto& row : model_->playing()) {
        rowConnections_.push_back(connect(row.get(), &SourceRow::controllingUpdated, this, &OutputRouting::changed));
        rowConnections_.push_back(connect(row.get(), &SourceRow::canControlUpdated, this, &OutputRouting::changed));
    }
}

bool OutputRouting::empty() const { return !model_ || model_->playing().empty(); }

// Works in three steps: find each row's destinations, make a card for each output that has rows,
// then gather the rows that no listed output accounts for. The entry at index i of destinations
// belongs to the row at index i of playing, so both must keep the same order.
QVariantList OutputRouting::cards() const {
    QVariantList cards;
    if (!model_) return cards;
    const auto& playing = model_->playing();

    // Where each playing row's sound goes: its running session's output while controlled,
    // else the outputs it was last seen playing to.
    std::vector<std::set<AudioObjectID>> destinations;
    for (const auto& row : playing) {
        std::set<AudioObjectID> to;
        // A controlled row for which the model names no output falls through to the discovered
        // outputs, like a row that is not controlled.
        const auto session = row->controlling() ? model_->controlledOutput(row->id()) : std::nullopt;
        if (session) {
            to.insert(*session);
        } else if (auto found = model_->discoveredOutputs().find(row->id());
                   found != model_->discoveredOutputs().end()) {
            to = found->second;
        }
        destinations.push_back(std::move(to));
    }

    const auto rowEntry = [&](const AppModel::RowPointer& row) {
        // A row "pid:412" is monitor-only even when it can be controlled. The route note is for
        // rows that could be controlled but are not at the moment, so the two flags are never both
        // true.
        const bool monitorOnly = !row->canControl() || isProcessRun(row->id());
        return QVariantMap{{QStringLiteral("id"), qs(row->id())},
                           {QStringLiteral("name"), qs(row->name())},
                           {QStringLiteral("monitorOnly"), monitorOnly},
                           {QStringLiteral("showsRouteNote"), !monitorOnly && !row->controlling()}};
    };

    std::set<AudioObjectID> known;
    for (const OutputDevice& device : model_->outputs()) {
        // Entered before the check for empty rows, so known also covers outputs that get no card.
        known.insert(device.id);
        QVariantList rows;
        for (std::size_t i = 0; i < playing.size(); ++i) {
            // A row that plays to two outputs appears on both cards.
            if (destinations[i].contains(device.id)) rows.append(rowEntry(playing[i]));
        }
        if (rows.isEmpty()) continue;
        const QString name = qs(device.name);
        cards.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("device-%1").arg(device.id)},
                                 {QStringLiteral("title"), name},
                                 {QStringLiteral("symbol"), outputDeviceSymbol(name)},
                                 {QStringLiteral("unconfirmed"), false},
                                 {QStringLiteral("rows"), rows}});
    }
    QVariantList unconfirmed;
    for (std::size_t i = 0; i < playing.size(); ++i) {
        // any_of is false for an empty set, so a row without destinations lands here too. With
        // outputs 7 and 8 listed, destinations {7, 9} count as known and the row stays on card 7
        // alone, while {9} goes to the unconfirmed card. That way every playing row is shown
        // somewhere.
        const bool anyKnown =
            std::any_of(destinations[i].begin(), destinations[i].end(), [&](AudioObjectID d) { return known.contains(d); });
        if (!anyKnown) unconfirmed.append(rowEntry(playing[i]));
    }
    if (!unconfirmed.isEmpty()) {
        cards.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("unconfirmed")},
                                 {QStringLiteral("title"), tr("Output unconfirmed")},
                                 {QStringLiteral("symbol"), QStringLiteral("questionmark.circle")},
                                 {QStringLiteral("unconfirmed"), true},
                                 {QStringLiteral("rows"), unconfirmed}});
    }
    return cards;
}

}  // namespace tonlark
