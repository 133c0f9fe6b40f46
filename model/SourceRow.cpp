/*
 * Holds the observable state of one source's row: the constructor derives the sort key, detail and
 * icon from the source, and later changes go through setters that signal only when a value
 * differs. Icons travel as text in three forms: an absolute path, "theme:" with a name, or
 * "symbol:" with a name. The section names and AppModel's lookups by id live here too; the lookups
 * ask the existing rows first, so their answer agrees with the row on screen.
 */
#include "model/SourceRow.h"

#include <QCoreApplication>

#include "engine/AudioSourceDiscovery.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "model/MixerSection.h"
#include "platform/text/Text.h"
#include "platform/workspace/Workspace.h"

namespace tonlark {

namespace {

// A system symbol image, by name; a source without a symbol shows the application symbol.
QString symbolIcon(std::string_view name) {
    if (name.empty()) name = AudioSourceDiscovery::appSymbol;
    return QStringLiteral("symbol:") + QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// An application's icon: an image file by its absolute path, else an image of the desktop's icon
// theme by name.
QString applicationIcon(std::string_view name) {
    // "/opt/player/icon.png" stays as it is, while "player" becomes "theme:player".
    const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
    return name.starts_with('/') ? text : QStringLiteral("theme:") + text;
}

}  // namespace

// The history token is random for each row object, so a row built again for the same source id
// gets a different one. A missing detail falls back to the name, and an empty icon name counts as
// none.
SourceRow::SourceRow(const AudioSource& source, const Clock& clock, QObject* parent)
    : QObject(parent),
      clock_(clock),
      id_(source.id),
      historyToken_(Uuid::random()),
      name_(source.name),
      sortKey_(text::naturalSortKey(source.name)),
      detail_(source.detail.value_or(source.name)),
      icon_(source.iconName && !source.iconName->empty() ? applicationIcon(*source.iconName)
                                                         : symbolIcon(source.fallbackSymbol)),
      canControl_(source.canControl) {}

SourceRow::~SourceRow() = default;

void SourceRow::setDetail(const std::string& detail) {
    assignAndNotify(*this, detail_, detail, &SourceRow::detailUpdated);
}

// The activity is stored first because both flags are computed from it, and one clock reading
// serves both so they describe the same moment. The flags depend on time as well, so a call with
// an unchanged activity can still flip them.
void SourceRow::setActivity(const Activity& activity) {
    assignAndNotify(*this, activity_, activity, &SourceRow::activityUpdated);
    const Date now = clock_.now();
    assignAndNotify(*this, isPlayingNow_, activity_.isSounding(now), &SourceRow::isPlayingNowUpdated);
    assignAndNotify(*this, hasRecentHighPeakNow_, activity_.hasRecentHighPeak(now),
                    &SourceRow::hasRecentHighPeakNowUpdated);
}

void SourceRow::setStatus(const std::string& status) {
    assignAndNotify(*this, status_, status, &SourceRow::statusUpdated);
}

void SourceRow::setCanControl(bool canControl) {
    assignAndNotify(*this, canControl_, canControl, &SourceRow::canControlUpdated);
}

void SourceRow::setControlling(bool controlling) {
    assignAndNotify(*this, controlling_, controlling, &SourceRow::controllingUpdated);
}

void SourceRow::setSetting(const VolumeSetting& setting) {
    assignAndNotify(*this, setting_, setting, &SourceRow::settingUpdated);
}

void SourceRow::setIsInteracting(bool interacting) {
    assignAndNotify(*this, isInteracting_, interacting, &SourceRow::isInteractingUpdated);
}

// ---- MixerSection ----

std::string_view rawValue(MixerSection section) {
    switch (section) {
        case MixerSection::mixer:
            return "mixer";
        case MixerSection::scenes:
            return "scenes";
        case MixerSection::automation:
            return "automation";
        case MixerSection::history:
            return "history";
        case MixerSection::settings:
            return "settings";
    }
    // Reached only by a value outside the enum, or by a new section that was given no case above.
    return "mixer";
}

// Searching through rawValue keeps both directions in step, but a section left out of
// allMixerSections would not be found.
std::optional<MixerSection> mixerSectionFromRawValue(std::string_view raw) {
    for (MixerSection section : allMixerSections) {
        if (rawValue(section) == raw) return section;
    }
    return std::nullopt;
}

// The titles stay literal in each call so that Qt's translation tools can extract them.
QString title(MixerSection section) {
    switch (section) {
        case MixerSection::mixer:
            return QCoreApplication::translate("MixerSection", "Mixer");
        case MixerSection::scenes:
            return QCoreApplication::translate("MixerSection", "Scenes");
        case MixerSection::automation:
            return QCoreApplication::translate("MixerSection", "Automation");
        case MixerSection::history:
            return QCoreApplication::translate("MixerSection", "History");
        case MixerSection::settings:
            return QCoreApplication::translate("MixerSection", "Settings");
    }
    return {};
}

// ---- Row lookup and icons ----

AppModel::RowPointer AppModel::rowForID(const std::string& id) const {
    // If an id were in more than one list, the playing row would win, then the recent one.
    for (const RowList* list : {&playing_, &recent_, &waiting_}) {
        for (const RowPointer& row : *list) {
            if (row->id() == id) return row;
        }
    }
    return nullptr;
}

// A row's icon is returned without being saved. A looked-up icon is saved even when it is only the
// application symbol, so later calls for that id skip the workspace.
QString AppModel::appIcon(const std::string& id) {
    if (const RowPointer row = rowForID(id)) return row->icon();
    if (const auto saved = savedAppIcons_.find(id); saved != savedAppIcons_.end()) return saved->second;
    // The application with that identity, as far as the desktop knows it: the icon a running one
    // names, else the one its desktop entry names.
    QString icon = symbolIcon(AudioSourceDiscovery::appSymbol);
    std::optional<std::string> named;
    for (const RunningApplication& application : services_.workspace->runningApplications()) {
        // A running application without an icon name is passed over, since another with the same
        // identity may name one.
        if (application.bundleIdentifier == id && application.iconName) {
            named = application.iconName;
            break;
        }
    }
    if (!named) {
        if (const auto installed = services_.workspace->installedApplication(id)) named = installed->iconName;
    }
    if (named && !named->empty()) icon = applicationIcon(*named);
    savedAppIcons_[id] = icon;
    return icon;
}

// Falls back from the row to the installed application, then the mixer library, and last to the id
// itself, so an unknown "org.example.player" is shown as that text.
std::string AppModel::appName(const std::string& id) const {
    if (const RowPointer row = rowForID(id)) return row->name();
    if (const auto installed = services_.workspace->installedApplication(id)) return installed->name;
    for (const MixerApp& app : mixer_->library().apps) {
        if (app.id == id) return app.name;
    }
    return id;
}

}  // namespace tonlark
