/*
 * Answers D-Bus calls that act on the mixer or look up its scenes, apps and groups. An action
 * checks its input, then hands a closure to runAction, which holds back the reply until the mixer
 * workspace is there or the wait ends without one. A lookup replies at once from library(), which
 * prefers the running model and falls back to the stored defaults, and its results leave as pairs
 * of id and name. Both kinds refuse oversized input through withinBounds before doing any work.
 */
#include "shell/intents/ActionsBusObject.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <algorithm>

#include "core/Uuid.h"
#include "library/MixerWorkspace.h"
#include "model/AppModel.h"
#include "platform/defaults/MemoryUserDefaults.h"

namespace tonlark {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// An empty text stands for an argument the caller left out: id "" with name "Film" becomes no id
// and the name "Film".
std::optional<std::string> given(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return utf8(text);
}

ActionsBusEntities toBus(const std::vector<IntentEntity>& entities) {
    ActionsBusEntities list;
    for (const IntentEntity& entity : entities) {
        list.append({QString::fromStdString(entity.id), QString::fromStdString(entity.name)});
    }
    return list;
}

}  // namespace

// The structure's field order is the wire format, so operator>> has to read id and name in this
// same order.
QDBusArgument& operator<<(QDBusArgument& argument, const ActionsBusEntity& entity) {
    argument.beginStructure();
    argument << entity.id << entity.name;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ActionsBusEntity& entity) {
    argument.beginStructure();
    argument >> entity.id >> entity.name;
    argument.endStructure();
    return argument;
}

// The static's initialiser runs once per process, however many objects are constructed. Qt can
// only marshal these types after they are registered.
void ActionsBusObject::registerBusTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<ActionsBusEntity>();
        qDBusRegisterMetaType<ActionsBusEntities>();
        return true;
    }();
    (void)registered;
}

ActionsBusObject::ActionsBusObject(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
    registerBusTypes();
}

// The callbacks of pending waits hold `this`, so they are cancelled before the object is gone.
ActionsBusObject::~ActionsBusObject() {
    for (const auto& wait : waits_) wait->cancel();
}

// Builds the D-Bus error name from a fixed prefix and a suffix per case: missingItem gives
// "app.tonlark.Tonlark.Error.MissingItem". Callers on the bus can match on these names, so
// changing one changes the interface.
QString ActionsBusObject::errorName(MixerIntentError error) {
    const char* kind = "";
    switch (error) {
        case MixerIntentError::mixerUnavailable:
            kind = "MixerUnavailable";
            break;
        case MixerIntentError::missingItem:
            kind = "MissingItem";
            break;
        case MixerIntentError::missingTarget:
            kind = "MissingTarget";
            break;
        case MixerIntentError::ambiguousName:
            kind = "AmbiguousName";
            break;
        case MixerIntentError::invalidVolume:
            kind = "InvalidVolume";
            break;
    }
    return QStringLiteral("app.tonlark.Tonlark.Error.") + QLatin1String(kind);
}

void ActionsBusObject::replyWithError(MixerIntentError error) {
    sendErrorReply(errorName(error), mixerIntentErrorText(error));
}

// When this returns false for a bus call, the error reply has already been sent, and Qt then
// ignores the slot's return value. Callers therefore just return an empty value.
bool ActionsBusObject::withinBounds(std::initializer_list<const QString*> texts, const QStringList* ids) {
    // A UTF-16 unit takes at most 3 bytes of UTF-8 and at least 1: only texts between the two
    // bounds are measured.
    const auto tooLong = [](const QString& text) {
        // Were the limit 300, a text of 100 units would pass unmeasured, one of 301 would fail at
        // once, and only 101 to 300 units would be converted to count their bytes.
        return text.size() > maxTextBytes || (text.size() * 3 > maxTextBytes && text.toUtf8().size() > maxTextBytes);
    };
    bool fits = std::none_of(texts.begin(), texts.end(), [&](const QString* text) { return tooLong(*text); });
    // The count is checked first, so the texts of an overlong list are not measured.
    if (fits && ids) fits = ids->size() <= maxIDs && std::none_of(ids->begin(), ids->end(), tooLong);
    if (fits) return true;
    if (calledFromDBus()) {
        sendErrorReply(QDBusError::InvalidArgs,
                       ids && ids->size() > maxIDs
                           ? QStringLiteral("A call names at most %1 ids.").arg(maxIDs)
                           : QStringLiteral("A text given to Tonlark is at most %1 bytes long.").arg(maxTextBytes));
    }
    return false;
}

// Runs an action once the workspace is available and sends its text, or its failure, as the reply.
// A direct C++ call has no message to reply to, so the action is not run for it.
void ActionsBusObject::runAction(Action action) {
    if (!calledFromDBus()) return;
    setDelayedReply(true);
    // message() and connection() describe the call only while the slot runs; the callback may come
    // later and needs its own copies.
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    auto wait = waitForMixerWorkspace(
        *environment_.clock, *environment_.scheduler, environment_.runningModel,
        [this, call, bus, action = std::move(action)](MixerWorkspace* workspace) mutable {
            QDBusMessage reply;
            // A null workspace means the wait ended without a mixer; the caller still gets a reply
            // instead of waiting for its timeout.
            if (!workspace) {
                const auto error = MixerIntentError::mixerUnavailable;
                reply = call.createErrorReply(errorName(error), mixerIntentErrorText(error));
            } else {
                try {
                    reply = call.createReply(action(*workspace));
                } catch (const MixerIntentFailure& failure) {
                    reply = call.createErrorReply(errorName(failure.error()), failure.text());
                }
            }
            bus.send(reply);
            std::erase_if(waits_, [](const auto& w) { return w->ended(); });
        });
    // A wait that ended before waitForMixerWorkspace returned has nothing left to cancel, so only
    // a pending one is kept.
    if (!wait->ended()) waits_.push_back(std::move(wait));
}

QString ActionsBusObject::ApplyScene(const QString& id, const QString& name) {
    if (!withinBounds({&id, &name})) return {};
    runAction([id = given(id), name = given(name)](MixerWorkspace& workspace) {
        return applyTonlarkScene(workspace, id, name);
    });
    // This empty string is not what the caller receives: runAction has marked the reply as delayed
    // and sends the action's text itself.
    return {};
}

QString ActionsBusObject::SetAppVolume(const QString& id, const QString& name, int percent) {
    if (!withinBounds({&id, &name})) return {};
    try {
        checkVolumePercent(percent);  // at once, before any wait
    } catch (const MixerIntentFailure& failure) {
        // The reply goes out directly, so a refused percent is reported even when no mixer is
        // running.
        replyWithError(failure.error());
        return {};
    }
    runAction([id = given(id), name = given(name), percent, running = environment_.runningModel](
                  MixerWorkspace& workspace) { return setTonlarkAppVolume(workspace, running, id, name, percent); });
    return {};
}

QString ActionsBusObject::MuteGroup(const QString& id, const QString& name, bool muted) {
    if (!withinBounds({&id, &name})) return {};
    runAction([id = given(id), name = given(name), muted](MixerWorkspace& workspace) {
        return muteTonlarkGroup(workspace, id, name, muted);
    });
    return {};
}

// Returns a reference into the running model or into the cached copy, which a later call may
// overwrite; use it before calling again.
const MixerLibrary& ActionsBusObject::library() const {
    if (AppModel* model = environment_.runningModel ? environment_.runningModel() : nullptr) {
        return model->mixer().library();
    }
    static const MemoryUserDefaults none;
    const UserDefaults& stored = environment_.storedDefaults ? *environment_.storedDefaults : none;
    const auto revision = stored.revision();
    // The stored library is read again only when the revision differs from the cached one. A
    // revision that tests false gives nothing to compare, so it forces a read on every call.
    if (!revision || revision != storedRevision_) {
        storedLibrary_ = storedMixerLibrary(stored);
        storedRevision_ = revision;
    }
    return storedLibrary_;
}

std::vector<IntentEntity> ActionsBusObject::all(IntentEntityKind kind) const { return allEntities(library(), kind); }

// An id that does not parse as a UUID is looked up as it was given, and app ids are never parsed.
ActionsBusEntities ActionsBusObject::byIDs(IntentEntityKind kind, const QStringList& ids) const {
    std::vector<std::string> wanted;
    for (const QString& id : ids) {
        // A group's or scene's id is compared in its canonical form, whatever the caller's case.
        const auto uuid = kind == IntentEntityKind::app ? std::nullopt : Uuid::parse(utf8(id));
        wanted.push_back(uuid ? uuid->text() : utf8(id));
    }
    return toBus(entitiesFor(all(kind), wanted));
}

ActionsBusEntities ActionsBusObject::matching(IntentEntityKind kind, const QString& text) const {
    return toBus(entitiesMatching(all(kind), utf8(text)));
}

// With no single texts to check, the empty first argument passes and only the ids are bounded.
ActionsBusEntities ActionsBusObject::Scenes(const QStringList& ids) {
    if (!withinBounds({}, &ids)) return {};
    return byIDs(IntentEntityKind::scene, ids);
}
ActionsBusEntities ActionsBusObject::MatchingScenes(const QString& text) {
    if (!withinBounds({&text})) return {};
    return matching(IntentEntityKind::scene, text);
}
// Lists every scene in the library; there is no input, so no bounds check is needed.
ActionsBusEntities ActionsBusObject::SuggestedScenes() { return toBus(all(IntentEntityKind::scene)); }
ActionsBusEntities ActionsBusObject::Apps(const QStringList& ids) {
    if (!withinBounds({}, &ids)) return {};
    return byIDs(IntentEntityKind::app, ids);
}
ActionsBusEntities ActionsBusObject::MatchingApps(const QString& text) {
    if (!withinBounds({&text})) return {};
    return matching(IntentEntityKind::app, text);
}
ActionsBusEntities ActionsBusObject::SuggestedApps() { return toBus(all(IntentEntityKind::app)); }
ActionsBusEntities ActionsBusObject::Groups(const QStringList& ids) {
    if (!withinBounds({}, &ids)) return {};
    return byIDs(IntentEntityKind::group, ids);
}
ActionsBusEntities ActionsBusObject::MatchingGroups(const QString& text) {
    if (!withinBounds({&text})) return {};
    return matching(IntentEntityKind::group, text);
}
ActionsBusEntities ActionsBusObject::SuggestedGroups() { return toBus(all(IntentEntityKind::group)); }

}  // namespace tonlark
