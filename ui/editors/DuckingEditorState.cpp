/*
 * Turns the current ducking settings into the values, texts and rows that the editor's bindings
 * read, and turns control actions into new settings. No derived value is cached, so a getter works
 * its answer out again at each read. setModelObject ties the mixer's and the model's signals to
 * one changed signal, which is what makes bindings read again. The setters end in write() and emit
 * nothing themselves, so an edit shows once the mixer or the model signals it.
 */
#include "ui/editors/DuckingEditorState.h"

#include <QCoreApplication>
#include <cmath>

#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "model/SourceRow.h"
#include "ui/editors/DuckingEnvelopeItems.h"
#include "ui/editors/SampleMixPlayer.h"

namespace tonlark {
namespace {

QString localized(const char* text) { return QCoreApplication::translate("DuckingEditor", text); }

// These numbers cross into QML as plain ints, so they must stay equal to the badge's own tone
// values; the gaps are tones this class does not return.
enum Tone { Live = 0, Caution = 2, Neutral = 4 };

// A function-local static gives settings() something that outlives the call to refer to while
// there is no model.
const DuckingSettings& defaultSettings() {
    static const DuckingSettings s;
    return s;
}

// True when the id is in at least one of the three lists. Null entries are skipped.
bool hasRow(const AppModel& model, const std::string& id) {
    for (const auto* list : {&model.playing(), &model.recent(), &model.waiting()}) {
        for (const auto& row : *list) {
            if (row && row->id() == id) return true;
        }
    }
    return false;
}

}  // namespace

// The player is a child of this object, so Qt deletes it, and preview_ is set for the editor's
// whole life.
DuckingEditorState::DuckingEditorState(QObject* parent) : QObject(parent), preview_(new SampleMixPlayer(this)) {}

DuckingEditorState::~DuckingEditorState() {
    // The sample stops with the editor.
    preview_->stop();
}

QObject* DuckingEditorState::modelObject() const { return model_.data(); }

// An object that is not an AppModel casts to null and so clears the model. Setting the current
// model again returns early and emits nothing.
void DuckingEditorState::setModelObject(QObject* object) {
    auto* model = qobject_cast<AppModel*>(object);
    if (model == model_) return;
    // The handles are kept because the slots are lambdas, which cannot be disconnected by name.
    // Without this step a replaced model would go on triggering changed().
    for (const auto& c : connections_) QObject::disconnect(c);
    connections_.clear();
    model_ = model;
    if (model_) {
        auto notify = [this] { emit changed(); };
        MixerWorkspace& mixer = model_->mixer();
        connections_ << connect(&mixer, &MixerWorkspace::duckingUpdated, this, notify)
                     << connect(&mixer, &MixerWorkspace::libraryUpdated, this, notify)
                     << connect(model_, &AppModel::enabledUpdated, this, notify)
                     << connect(model_, &AppModel::playingUpdated, this, notify)
                     << connect(model_, &AppModel::recentUpdated, this, notify)
                     << connect(model_, &AppModel::waitingUpdated, this, notify)
                     << connect(model_, &AppModel::duckingActiveUpdated, this, notify)
                     << connect(model_, &AppModel::speechStatusUpdated, this, notify);
    }
    // Both signals go out even when the model became null, since the derived properties then fall
    // back to defaults or empty lists.
    emit modelChanged();
    emit changed();
}

// The reference is meant for reading at once; setters take a copy of it before they change
// anything.
const DuckingSettings& DuckingEditorState::settings() const {
    return model_ ? model_->mixer().ducking() : defaultSettings();
}

bool DuckingEditorState::duckingActive() const { return model_ && model_->duckingActive(); }

// The first condition that fails decides the text, so the order matters. The checks also guard
// what follows: sourceID is dereferenced only after it is known to be set, and the model only
// after it is known to exist.
QString DuckingEditorState::statusText() const {
    const DuckingSettings& s = settings();
    if (!s.enabled) return localized("Ducking off");
    if (!s.sourceID || s.targetGroups.empty()) return localized("Choose a voice app and group");
    if (!model_ || !model_->enabled()) return localized("Enable discovery to listen");
    if (!hasRow(*model_, *s.sourceID)) return localized("Waiting for selected app");
    if (model_->duckingActive()) return localized("Speech detected \u00b7 lowering groups");
    return model_->speechStatusText();
}

// Active ducking wins over the enabled flag; without it the badge is Caution while ducking is
// switched on and Neutral while it is off.
int DuckingEditorState::badgeTone() const {
    if (duckingActive()) return Live;
    return settings().enabled ? Caution : Neutral;
}

QString DuckingEditorState::badgeIcon() const { return duckingActive() ? QStringLiteral("waveform") : QString(); }

bool DuckingEditorState::badgeDot() const { return !duckingActive(); }

// Row 0 is always the placeholder with an empty value. With three saved apps the list has four
// rows, or five when the chosen app is no longer in the library, because the stale row then comes
// second and moves the apps down by one.
QVariantList DuckingEditorState::voiceRows() const {
    const DuckingSettings& s = settings();
    QVariantList rows;
    rows.append(QVariantMap{{QStringLiteral("title"), localized("Choose an app")},
                            {QStringLiteral("value"), QString()},
                            {QStringLiteral("stale"), false}});
    const std::vector<MixerApp> empty;
    const std::vector<MixerApp>& apps = model_ ? model_->mixer().library().apps : empty;
    // Keeps a saved choice visible after its app has left the library; otherwise the picker would
    // fall back to the placeholder although an id is still set.
    if (s.sourceID) {
        bool known = false;
        for (const MixerApp& app : apps) known = known || app.id == *s.sourceID;
        if (!known) {
            rows.append(QVariantMap{{QStringLiteral("title"), localized("Previously selected app (unavailable)")},
                                    {QStringLiteral("value"), QString::fromStdString(*s.sourceID)},
                                    {QStringLiteral("stale"), true}});
        }
    }
    for (const MixerApp& app : apps) {
        rows.append(QVariantMap{{QStringLiteral("title"), QString::fromStdString(app.name)},
                                {QStringLiteral("value"), QString::fromStdString(app.id)},
                                {QStringLiteral("stale"), false}});
    }
    return rows;
}

int DuckingEditorState::voiceIndex() const {
    const DuckingSettings& s = settings();
    if (!s.sourceID) return 0;
    const QString id = QString::fromStdString(*s.sourceID);
    const QVariantList rows = voiceRows();
    // Starts after the placeholder, whose empty value stands for no choice. An id missing from the
    // library still matches, through the stale row that voiceRows() adds for it.
    for (int i = 1; i < rows.size(); ++i) {
        if (rows[i].toMap().value(QStringLiteral("value")).toString() == id) return i;
    }
    return 0;
}

bool DuckingEditorState::noApps() const { return !model_ || model_->mixer().library().apps.empty(); }

QVariantList DuckingEditorState::groups() const {
    QVariantList out;
    if (!model_) return out;
    const DuckingSettings& s = settings();
    for (const AppGroup& g : model_->mixer().library().groups) {
        // The id goes out as text, and toggleTargetGroup() parses the same text back.
        out.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(g.id.text())},
                               {QStringLiteral("name"), QString::fromStdString(g.name)},
                               {QStringLiteral("selected"), s.targetGroups.count(g.id) > 0}});
    }
    return out;
}

// Truncates toward zero instead of rounding, so -42.7 reads "-42 dBFS". Going through an integer
// also drops a negative zero: -0.4 reads "0 dBFS".
QString DuckingEditorState::thresholdText(double dB) {
    return QString::number(static_cast<long long>(std::trunc(dB))) + QStringLiteral(" dBFS");
}

// The field names must match the strings that setParameter() compares, since a row's field is what
// identifies the setting to change. The value stays a raw number and only the text is formatted.
QVariantList DuckingEditorState::parameters() const {
    const DuckingSettings& s = settings();
    auto row = [](const char* field, const QString& title, double value, double from, double to, const QString& text) {
        return QVariantMap{{QStringLiteral("field"), QString::fromLatin1(field)},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("value"), value},
                           {QStringLiteral("from"), from},
                           {QStringLiteral("to"), to},
                           {QStringLiteral("text"), text}};
    };
    const QString unit = QStringLiteral(" s");
    return {
        row("attenuation", localized("Volume while ducked"), s.attenuation, 0.05, 1, DuckingEnvelopeTexts::percent(s.attenuation)),
        row("thresholdDB", localized("Sound threshold"), s.thresholdDB, -60, -20, thresholdText(s.thresholdDB)),
        row("attack", localized("Fade down"), s.attack, 0.1, 2, DuckingEnvelopeTexts::seconds(s.attack) + unit),
        row("hold", localized("Hold after speech"), s.hold, 0, 3, DuckingEnvelopeTexts::seconds(s.hold) + unit),
        row("release", localized("Fade back"), s.release, 0.1, 5, DuckingEnvelopeTexts::seconds(s.release) + unit),
    };
}

bool DuckingEditorState::previewAvailable() const { return preview_->isAvailable(); }

// Without a model the edit is dropped, and the getters go on showing the defaults.
void DuckingEditorState::write(const DuckingSettings& s) {
    if (model_) model_->mixer().setDucking(s);
}

void DuckingEditorState::setEnabled(bool on) {
    DuckingSettings s = settings();
    s.enabled = on;
    write(s);
}

// The rows are built afresh, so the index is checked against the list as it is now. Row 0 carries
// an empty value and therefore clears the voice app; the stale row writes its own id back.
void DuckingEditorState::chooseVoiceRow(int index) {
    const QVariantList rows = voiceRows();
    if (index < 0 || index >= rows.size()) return;
    setVoiceApp(rows[index].toMap().value(QStringLiteral("value")).toString());
}

void DuckingEditorState::setVoiceApp(const QString& id) {
    DuckingSettings s = settings();
    s.sourceID = id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString());
    write(s);
}

void DuckingEditorState::toggleTargetGroup(const QString& id) {
    const auto uuid = Uuid::parse(id.toStdString());
    if (!uuid) return;
    DuckingSettings s = settings();
    // erase() returns how many elements it removed, so 0 means the group was not selected and has
    // to be added.
    if (!s.targetGroups.erase(*uuid)) s.targetGroups.insert(*uuid);
    write(s);
}

void DuckingEditorState::setParameter(const QString& field, double value) {
    DuckingSettings s = settings();
    if (field == QLatin1String("attenuation")) {
        s.attenuation = value;
    } else if (field == QLatin1String("thresholdDB")) {
        s.thresholdDB = value;
    } else if (field == QLatin1String("attack")) {
        s.attack = value;
    } else if (field == QLatin1String("hold")) {
        s.hold = value;
    } else if (field == QLatin1String("release")) {
        s.release = value;
    } else {
        // An unknown field leaves before write(), so the mixer is not touched.
        return;
    }
    write(s);
}

void DuckingEditorState::togglePreview() {
    // Loading counts as running, so a second press during loading cancels the start instead of
    // starting again.
    if (preview_->playing() || preview_->loading()) {
        preview_->stop();
        return;
    }
    // The provider reads the workspace afresh at every step of the preview.
    QPointer<AppModel> model = model_;
    // The function holds its own guarded pointer, not this, and falls back to default settings if
    // the model is destroyed during the preview.
    preview_->start([model] { return model ? model->mixer().ducking() : DuckingSettings(); });
}

void DuckingEditorState::stopPreview() { preview_->stop(); }

}  // namespace tonlark
