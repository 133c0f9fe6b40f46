/*
 * Starts a dbus-daemon on a configuration it writes itself and hands out the address that daemon
 * prints. The constructor does all the work and returns early when a step fails, leaving the
 * address empty, so callers check address() before connecting. The destructor stops the process
 * before the folder with its configuration and socket is removed.
 */
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace tonlark {
namespace test {

// A bus of the test's own: a dbus-daemon in a temporary folder, stopped with the object. Its
// address is empty when dbus-daemon is not installed or did not start; the caller then skips.
class PrivateDBusDaemon final {
public:
    enum class Type { session, system };

    explicit PrivateDBusDaemon(Type type = Type::session) {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !dir_.isValid()) return;
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) return;
        // The daemon picks a socket name inside the temporary folder. The policy lets any
        // connection own any name and send to any destination, so tests need no policy files, even
        // with the system type.
        f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig>\n"
                               "  <type>%1</type>\n"
                               "  <listen>unix:dir=%2</listen>\n"
                               "  <auth>EXTERNAL</auth>\n"
                               "  <policy context=\"default\">\n"
                               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                               "    <allow eavesdrop=\"true\"/>\n"
                               "    <allow own=\"*\"/>\n"
                               "  </policy>\n"
                               "</busconfig>\n")
                    .arg(type == Type::system ? QStringLiteral("system") : QStringLiteral("session"), dir_.path())
                    .toUtf8());
        f.close();
        // Keeps the daemon's error output out of the line read as the address.
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        // Without forking, the daemon stays the child that terminate() and waitForFinished() act
        // on. The address goes to standard output, descriptor 1.
        process_.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!process_.waitForStarted(5000)) return;
        // Waits in slices of 100 ms until a whole line is there, for 5 seconds at most.
        QElapsedTimer t;
        t.start();
        while (!process_.canReadLine() && t.elapsed() < 5000) process_.waitForReadyRead(100);
        address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateDBusDaemon() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            // A daemon that ignores the polite request for 5 seconds is killed, then waited for
            // again.
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }
    PrivateDBusDaemon(const PrivateDBusDaemon&) = delete;
    PrivateDBusDaemon& operator=(const PrivateDBusDaemon&) = delete;

    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(); }
    const QString& address() const { return address_; }

private:
    // Declared before the process, so it is destroyed after it.
    QTemporaryDir dir_;
    QProcess process_;
    QString address_;
};

}  // namespace test
}  // namespace tonlark
