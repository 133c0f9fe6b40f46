/*
 * Turns a command line into an ActionsCommand and carries it out over D-Bus, answering with text
 * and an exit status. Parsing comes first and touches neither the bus nor a file, so a wrong
 * command line ends with 2 before anything is sent. A list asks the running program and falls back
 * to the preferences file when it gets no usable answer. An action instead waits for the program's
 * name on the bus, sends one blocking call and sorts the reply into result or error. No state is
 * kept between runs: the command and the environment are handed down from function to function.
 */
#include "tools/actions/ActionsClient.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDeadlineTimer>
#include <QThread>

#include "platform/defaults/FileUserDefaults.h"
#include "shell/intents/MixerIntents.h"

namespace tonlark {

namespace {

// Serves both as the destination of the calls and as the name whose owner tells whether the
// program is running.
constexpr const char* service = "app.tonlark.Tonlark";
constexpr const char* objectPath = "/app/tonlark/Tonlark/Actions";
constexpr const char* interfaceName = "app.tonlark.Tonlark.Actions";
// Errors under this prefix carry a message meant for the user, which runAction prints unchanged.
constexpr const char* ownErrorPrefix = "app.tonlark.Tonlark.Error.";
// An action's reply comes after the program's own wait of at most 2 s for its model.
constexpr int callTimeoutMs = 10000;
constexpr int pollMs = 50;

// The target of an action: NAME or --id ID, taken from `arguments` at `index`.
std::optional<QString> readTarget(const QStringList& arguments, qsizetype& index, ActionsCommand& command) {
    // The answer is the problem, so nullopt means success. `index` then stands behind the target:
    // for "app volume --id x 40" it moves from 2 to 4, where the percentage is read.
    if (index >= arguments.size()) return QStringLiteral("the item's name or --id is missing");
    if (arguments[index] == QLatin1String("--id")) {
        if (index + 1 >= arguments.size() || arguments[index + 1].isEmpty()) {
            return QStringLiteral("--id needs the item's id");
        }
        command.id = arguments[index + 1];
        index += 2;
        return std::nullopt;
    }
    if (arguments[index].startsWith(QLatin1String("--id="))) {
        // Skips the five characters of "--id="; with nothing after them the id is empty and is
        // reported as missing.
        command.id = arguments[index].mid(5);
        ++index;
        return command.id.isEmpty() ? std::optional(QStringLiteral("--id needs the item's id")) : std::nullopt;
    }
    // Whatever is not an --id form counts as the name, even when it starts with a dash.
    command.name = arguments[index++];
    return std::nullopt;
}

std::optional<long long> readPercent(QString text) {
    // Takes off one percent sign at most: "40%" gives 40, while "40%%", "40.5" and "%" give
    // nullopt. A value such as -5 or 150 passes here, because the range is checked in runAction.
    if (text.endsWith(QLatin1Char('%'))) text.chop(1);
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

QString intentText(MixerIntentError error) { return mixerIntentErrorText(error); }

QDBusMessage methodCall(const char* method) {
    return QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(objectPath),
                                          QLatin1String(interfaceName), QLatin1String(method));
}

// Asks the bus itself, by a plain call: the client subscribes to none of the bus's signals.
bool programRunning(const QDBusConnection& bus) {
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << QLatin1String(service);
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    // An error reply or one without arguments counts as not running, since value(0) of an empty
    // list is an invalid variant that converts to false.
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

// Waits for the program to own its name on the bus, looking every 50 ms.
bool waitForProgram(const QDBusConnection& bus, int waitMs) {
    if (!bus.isConnected()) return false;
    const QDeadlineTimer deadline(waitMs);
    // Asks before looking at the deadline, so even a wait of 0 ms asks once. The deadline is only
    // checked between two questions, so a slow answer from the bus can stretch the wait.
    while (!programRunning(bus)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(pollMs);
    }
    return true;
}

// Names and ids are printed one item a line, tab-separated: a tab or line break inside a name
// would break the line, so it shows as a space.
QString printable(QString text) {
    for (QChar& c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
    }
    return text;
}

void printEntities(const std::vector<IntentEntity>& entities, QTextStream& out) {
    for (const IntentEntity& entity : entities) {
        out << printable(QString::fromStdString(entity.id)) << '\t' << printable(QString::fromStdString(entity.name))
            << '\n';
    }
}

// The list from the running program; none when it cannot be asked.
std::optional<std::vector<IntentEntity>> listFromProgram(const ActionsCommand& command,
                                                         const QDBusConnection& bus) {
    // Looks once and does not wait as the actions do, because a list has the file to fall back on.
    if (!programRunning(bus)) return std::nullopt;
    // Both tables are indexed by ActionsCommand::List and must keep its order of scenes, apps,
    // groups. A search among apps, index 1, calls MatchingApps.
    static const char* const suggested[] = {"SuggestedScenes", "SuggestedApps", "SuggestedGroups"};
    static const char* const matching[] = {"MatchingScenes", "MatchingApps", "MatchingGroups"};
    const auto which = static_cast<std::size_t>(command.list);
    QDBusMessage call = methodCall(command.search ? matching[which] : suggested[which]);
    // Whether a search was given counts, not its text: an empty SEARCH still calls the matching
    // method, with an empty string.
    if (command.search) call << *command.search;
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return std::nullopt;
    const auto argument = reply.arguments().first().value<QDBusArgument>();
    // Reading with >> reports no mismatch to the caller, so the shape is checked first: an array
    // of structures of two strings, the id before the name.
    if (argument.currentSignature() != QLatin1String("a(ss)")) return std::nullopt;
    std::vector<IntentEntity> entities;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString id, name;
        argument.beginStructure();
        argument >> id >> name;
        argument.endStructure();
        entities.push_back({id.toStdString(), name.toStdString()});
    }
    argument.endArray();
    return entities;
}

std::vector<IntentEntity> listFromFile(const ActionsCommand& command, const std::filesystem::path& file) {
    const FileUserDefaults defaults(file);
    // Indexed by ActionsCommand::List as well, so the order has to follow that enum.
    static const IntentEntityKind kinds[] = {IntentEntityKind::scene, IntentEntityKind::app, IntentEntityKind::group};
    const auto all = allEntities(storedMixerLibrary(defaults), kinds[static_cast<std::size_t>(command.list)]);
    return command.search ? entitiesMatching(all, command.search->toStdString()) : all;
}

int runList(const ActionsCommand& command, const ActionsClientEnvironment& environment, QTextStream& out) {
    auto entities = listFromProgram(command, environment.bus);
    // Only nullopt leads to the file. An empty list from the program is a valid answer and prints
    // nothing, still with status 0.
    if (!entities) entities = listFromFile(command, environment.defaultsFile);
    printEntities(*entities, out);
    return 0;
}

int runAction(const ActionsCommand& command, const ActionsClientEnvironment& environment, QTextStream& out,
              QTextStream& err) {
    // Checked before the wait, so a volume of 101 fails at once, even while the program is not
    // running. It also keeps the value in range for the cast to int further down.
    if (command.kind == ActionsCommand::Kind::setAppVolume && (command.percent < 0 || command.percent > 100)) {
        err << intentText(MixerIntentError::invalidVolume) << '\n';
        return 1;
    }
    if (!waitForProgram(environment.bus, environment.waitMs)) {
        err << intentText(MixerIntentError::mixerUnavailable) << '\n';
        return 1;
    }
    QDBusMessage call;
    switch (command.kind) {
        case ActionsCommand::Kind::applyScene:
            call = methodCall("ApplyScene");
            // Id and name are both sent, with the one not given left empty. The order and types of
            // the arguments form the signature of the call: two strings here, then an int for the
            // volume or a bool for muting.
            call << command.id << command.name;
            break;
        case ActionsCommand::Kind::setAppVolume:
            call = methodCall("SetAppVolume");
            call << command.id << command.name << static_cast<int>(command.percent);
            break;
        // Stands for muteGroup, as runActionsClient has dealt with help and list before.
        default:
            call = methodCall("MuteGroup");
            call << command.id << command.name << command.muted;
            break;
    }
    const QDBusMessage reply = environment.bus.call(call, QDBus::Block, callTimeoutMs);
    // A reply without arguments is not taken as success: it has no error name either, so it ends
    // in the last branch below with status 1.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        out << reply.arguments().first().toString() << '\n';
        return 0;
    }
    if (reply.errorName().startsWith(QLatin1String(ownErrorPrefix))) {
        err << reply.errorMessage() << '\n';
    } else if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
               reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")) {
        err << intentText(MixerIntentError::mixerUnavailable) << '\n';  // the program quit meanwhile
    } else {
        err << "tonlark-actions: " << reply.errorMessage() << '\n';
    }
    return 1;
}

}  // namespace

QString actionsUsage() {
    return QStringLiteral(
        "Usage:\n"
        "  tonlark-actions scene apply NAME|--id UUID\n"
        "  tonlark-actions app volume NAME|--id ID PERCENT\n"
        "  tonlark-actions group mute|unmute NAME|--id UUID\n"
        "  tonlark-actions scenes|apps|groups [SEARCH]\n"
        "\n"
        "Runs an automation action of the running Tonlark: applies a saved scene, sets a saved\n"
        "app's volume (0 to 100 percent) or mutes or unmutes a saved group. A NAME is matched\n"
        "ignoring case; --id picks the item by the id that the lists show.\n"
        "The lists print one saved item a line, its id and name separated by a tab; with SEARCH,\n"
        "only the items whose names contain it. They work also while Tonlark is not running.\n"
        "\n"
        "Exit status: 0 on success, 1 when the action failed, 2 for a wrong command line.\n");
}

std::variant<ActionsCommand, ActionsUsageError> parseActionsCommand(const QStringList& arguments) {
    ActionsCommand command;
    // The help flags win wherever they stand, so "scene apply --help" does not apply a scene named
    // --help. The command is returned untouched, as its default kind is help.
    if (arguments.isEmpty() || arguments.contains(QLatin1String("--help")) ||
        arguments.contains(QLatin1String("-h"))) {
        return command;
    }
    const QString& verb = arguments[0];
    qsizetype index = 1;
    // Holds `index` and `command` by reference. In finished(readTarget(...)) the target is read
    // first, so the check for leftover arguments sees the index already moved on.
    const auto finished = [&](std::optional<QString> problem) -> std::variant<ActionsCommand, ActionsUsageError> {
        if (problem) return ActionsUsageError{*problem};
        // An unquoted name of two words ends here: "scene apply Evening Mood" takes Evening as the
        // name and reports Mood.
        if (index < arguments.size()) return ActionsUsageError{QStringLiteral("unexpected argument '%1'").arg(arguments[index])};
        return command;
    };

    if (verb == QLatin1String("scenes") || verb == QLatin1String("apps") || verb == QLatin1String("groups")) {
        command.kind = ActionsCommand::Kind::list;
        command.list = verb == QLatin1String("scenes") ? ActionsCommand::List::scenes
                       : verb == QLatin1String("apps") ? ActionsCommand::List::apps
                                                       : ActionsCommand::List::groups;
        if (index < arguments.size()) command.search = arguments[index++];
        return finished(std::nullopt);
    }
    // value(1) gives an empty string when the verb stands alone, where arguments[1] would be out
    // of range. No action matches it, so the line ends as an unknown command.
    const QString action = arguments.value(1);
    index = 2;
    if (verb == QLatin1String("scene") && action == QLatin1String("apply")) {
        command.kind = ActionsCommand::Kind::applyScene;
        return finished(readTarget(arguments, index, command));
    }
    if (verb == QLatin1String("group") && (action == QLatin1String("mute") || action == QLatin1String("unmute"))) {
        command.kind = ActionsCommand::Kind::muteGroup;
        command.muted = action == QLatin1String("mute");
        return finished(readTarget(arguments, index, command));
    }
    if (verb == QLatin1String("app") && action == QLatin1String("volume")) {
        command.kind = ActionsCommand::Kind::setAppVolume;
        // Does not go through `finished` yet, because the percentage still follows and would be
        // reported as unexpected.
        if (auto problem = readTarget(arguments, index, command)) return ActionsUsageError{*problem};
        if (index >= arguments.size()) return ActionsUsageError{QStringLiteral("the volume in percent is missing")};
        const auto percent = readPercent(arguments[index]);
        if (!percent) {
            return ActionsUsageError{QStringLiteral("'%1' is not a whole number of percent").arg(arguments[index])};
        }
        command.percent = *percent;
        ++index;
        return finished(std::nullopt);
    }
    return ActionsUsageError{QStringLiteral("unknown command '%1'").arg(arguments.join(QLatin1Char(' ')))};
}

int runActionsClient(const QStringList& arguments, const ActionsClientEnvironment& environment, QTextStream& out,
                     QTextStream& err) {
    const auto parsed = parseActionsCommand(arguments);
    if (const auto* usage = std::get_if<ActionsUsageError>(&parsed)) {
        // A usage error prints the problem and a pointer to --help instead of the whole usage
        // text.
        err << "tonlark-actions: " << usage->problem << '\n' << "Try 'tonlark-actions --help'.\n";
        return 2;
    }
    const auto& command = std::get<ActionsCommand>(parsed);
    switch (command.kind) {
        case ActionsCommand::Kind::help:
            out << actionsUsage();
            return 0;
        case ActionsCommand::Kind::list:
            return runList(command, environment, out);
        default:
            return runAction(command, environment, out, err);
    }
}

}  // namespace tonlark
