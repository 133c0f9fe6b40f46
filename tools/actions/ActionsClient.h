#pragma once

// tonlark-actions: the command-line client of the running program's automation actions.
//
//   tonlark-actions scene apply NAME|--id UUID
//   tonlark-actions app volume NAME|--id ID PERCENT
//   tonlark-actions group mute|unmute NAME|--id UUID
//   tonlark-actions scenes|apps|groups [SEARCH]
//
// The actions need the running program: the client waits up to 2 s for it on the session bus
// and then fails with "Open Tonlark, then run the shortcut again.". The lists ask the running
// program, or else read the library from the program's preferences file, which they never
// write. Exit status: 0 on success, 1 when the action failed (its text on standard error), 2
// for a command line that cannot be understood.

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <filesystem>
#include <optional>
#include <variant>

namespace tonlark {

struct ActionsCommand final {
    enum class Kind { help, applyScene, setAppVolume, muteGroup, list };
    enum class List { scenes, apps, groups };

    Kind kind = Kind::help;
    QString id;    // a picked item's id; empty when the item is named
    QString name;  // the typed name; empty when an id is given
    long long percent = 0;
    bool muted = true;
    List list = List::scenes;
    std::optional<QString> search;
};

// A command line that cannot be understood: what is wrong with it.
struct ActionsUsageError final {
    QString problem;
};

// Reads the arguments that follow the program's name.
std::variant<ActionsCommand, ActionsUsageError> parseActionsCommand(const QStringList& arguments);

QString actionsUsage();

struct ActionsClientEnvironment final {
    // The session bus (not connected: the program cannot be reached).
    QDBusConnection bus{QString()};
    // The program's preferences file, read by the lists while the program is not running.
    std::filesystem::path defaultsFile;
    // How long an action waits for the program to appear on the bus.
    int waitMs = 2000;
};

// Runs the command line; answers the exit status.
int runActionsClient(const QStringList& arguments, const ActionsClientEnvironment& environment, QTextStream& out,
                     QTextStream& err);

}  // namespace tonlark
