/*
 * Runs a watchdog against a private bus daemon, first alive and then taken away, and counts how
 * often it reports a stall. The callback and the replies need a running event loop, so the test
 * waits by spinning Qt's loop instead of sleeping.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <memory>

#include "platform/bus/BusWatchdog.h"
#include "support/PrivateDBusDaemon.h"

namespace tonlark {
namespace {

// Runs the event loop until `done` or `ms` have passed.
template <class F>
void spinUntil(F done, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(BusWatchdog, TellsOnceWhenItsOwnConnectionStopsAnswering) {
    auto daemon = std::make_unique<test::PrivateDBusDaemon>();
    if (daemon->address().isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    const QString name = QStringLiteral("tonlark-watchdog");
    {
        // The inner scope ends the watchdog and this connection handle before the named connection
        // is dropped below.
        QDBusConnection connection = QDBusConnection::connectToBus(daemon->address(), name);
        ASSERT_TRUE(connection.isConnected());
        int stalls = 0;
        BusWatchdog watchdog(connection, [&] { ++stalls; }, 50, 1000);
        spinUntil([] { return false; }, 400);  // several pings, all answered
        EXPECT_EQ(stalls, 0);
        EXPECT_FALSE(watchdog.isStalled());

        daemon.reset();  // the bus goes away: pings fail
        spinUntil([&] { return stalls > 0; }, 10000);
        EXPECT_EQ(stalls, 1);
        // Keeps spinning after the first report, so that a repeated one would show up in the
        // count.
        spinUntil([] { return false; }, 300);
        EXPECT_EQ(stalls, 1);  // told once while it lasts
        EXPECT_TRUE(watchdog.isStalled());
    }
    QDBusConnection::disconnectFromBus(name);
}

}  // namespace
}  // namespace tonlark

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Must exist before the tests run, as they process Qt events.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
