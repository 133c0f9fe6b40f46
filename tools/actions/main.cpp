#include <QCoreApplication>
#include <QDBusConnection>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

#include "platform/defaults/FileUserDefaults.h"
#include "tools/actions/ActionsClient.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    // A connection of its own, closed before the program ends, so that nothing of the bus is
    // still being read while the process winds down.
    const QString connectionName = QStringLiteral("tonlark-actions");
    int status = 0;
    {
        tonlark::ActionsClientEnvironment environment;
        environment.bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        environment.defaultsFile = tonlark::FileUserDefaults::standardPath();
        QTextStream out(stdout);
        QTextStream err(stderr);
        status = tonlark::runActionsClient(arguments, environment, out, err);
    }
    QDBusConnection::disconnectFromBus(connectionName);
    // Everything is said. Qt's bus thread can still be winding down while the static objects
    // of the process are destroyed, and then prints warnings of its own after our answer, so
    // the client leaves without running them.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
