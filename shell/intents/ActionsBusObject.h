#pragma once

// The automation actions on the session bus: the object /app/tonlark/Tonlark/Actions with the
// interface app.tonlark.Tonlark.Actions. The bus is only the transport: every method runs the
// action or query of MixerIntentActions.h on the main thread and answers its dialog text or an
// error named app.tonlark.Tonlark.Error.<Kind> whose message is the error's text.
//
// Methods (an empty id means no picked item; an empty name means none):
//   ApplyScene(s id, s name) -> s
//   SetAppVolume(s id, s name, i percent) -> s
//   MuteGroup(s id, s name, b muted) -> s
//   Scenes(as ids), MatchingScenes(s text), SuggestedScenes() -> a(ss) of id and name,
//   and the same for Apps and Groups.
// The actions wait up to 2 s for the running model (the reply follows when the wait ends); the
// queries never wait and read the stored library while no model runs. Before any work, a call
// with a text over 4 KB (UTF-8) or a list of more than 1,000 ids is refused with
// org.freedesktop.DBus.Error.InvalidArgs.

#include <QDBusArgument>
#include <QDBusContext>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "shell/intents/MixerIntentActions.h"

namespace tonlark {

// One saved item on the bus: (id, name).
struct ActionsBusEntity final {
    QString id;
    QString name;
};
using ActionsBusEntities = QList<ActionsBusEntity>;

QDBusArgument& operator<<(QDBusArgument& argument, const ActionsBusEntity& entity);
const QDBusArgument& operator>>(const QDBusArgument& argument, ActionsBusEntity& entity);

}  // namespace tonlark

Q_DECLARE_METATYPE(tonlark::ActionsBusEntity)

namespace tonlark {

class ActionsBusObject final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tonlark.Tonlark.Actions")

public:
    static constexpr const char* path = "/app/tonlark/Tonlark/Actions";
    static constexpr const char* interfaceName = "app.tonlark.Tonlark.Actions";
    // The longest text argument, in bytes of UTF-8, and the most ids one call may name.
    static constexpr qsizetype maxTextBytes = 4096;
    static constexpr qsizetype maxIDs = 1000;

    struct Environment final {
        RunningModel runningModel;
        const Clock* clock = nullptr;
        Scheduler* scheduler = nullptr;
        // The program's database, read by the queries while no model runs; never written.
        const UserDefaults* storedDefaults = nullptr;
    };

    // The pointers must outlive the object.
    explicit ActionsBusObject(Environment environment, QObject* parent = nullptr);
    // Waits still running end without a reply.
    ~ActionsBusObject() override;

    // The bus error of each MixerIntentError, e.g. "app.tonlark.Tonlark.Error.MissingItem".
    static QString errorName(MixerIntentError error);
    // Makes the (id, name) pairs known to the bus; called by the constructor.
    static void registerBusTypes();

public slots:
    Q_SCRIPTABLE QString ApplyScene(const QString& id, const QString& name);
    Q_SCRIPTABLE QString SetAppVolume(const QString& id, const QString& name, int percent);
    Q_SCRIPTABLE QString MuteGroup(const QString& id, const QString& name, bool muted);

    Q_SCRIPTABLE tonlark::ActionsBusEntities Scenes(const QStringList& ids);
    Q_SCRIPTABLE tonlark::ActionsBusEntities MatchingScenes(const QString& text);
    Q_SCRIPTABLE tonlark::ActionsBusEntities SuggestedScenes();
    Q_SCRIPTABLE tonlark::ActionsBusEntities Apps(const QStringList& ids);
    Q_SCRIPTABLE tonlark::ActionsBusEntities MatchingApps(const QString& text);
    Q_SCRIPTABLE tonlark::ActionsBusEntities SuggestedApps();
    Q_SCRIPTABLE tonlark::ActionsBusEntities Groups(const QStringList& ids);
    Q_SCRIPTABLE tonlark::ActionsBusEntities MatchingGroups(const QString& text);
    Q_SCRIPTABLE tonlark::ActionsBusEntities SuggestedGroups();

private:
    using Action = std::function<QString(MixerWorkspace&)>;
    // Answers the current call once the running model is there (or the wait gave up).
    void runAction(Action action);
    void replyWithError(MixerIntentError error);
    // False, with the error sent, when an argument is over its bound.
    bool withinBounds(std::initializer_list<const QString*> texts, const QStringList* ids = nullptr);
    // The running model's library, else the stored one (decoded again only once it changed).
    const MixerLibrary& library() const;
    std::vector<IntentEntity> all(IntentEntityKind kind) const;
    ActionsBusEntities byIDs(IntentEntityKind kind, const QStringList& ids) const;
    ActionsBusEntities matching(IntentEntityKind kind, const QString& text) const;

    Environment environment_;
    std::vector<std::shared_ptr<MixerWorkspaceWait>> waits_;
    mutable MixerLibrary storedLibrary_;
    mutable std::optional<std::uint64_t> storedRevision_;
};

}  // namespace tonlark
