// The sleep and wake notices of logind, against a stand-in logind on a private bus.

#include "platform/power/LogindPowerNotifications.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "support/PrivateDBusDaemon.h"

namespace tonlark {
namespace {

// logind's manager as far as sleep goes: Inhibit hands out the write end of a pipe, whose read
// end tells when every copy of it was closed.
class FakeLogind final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    // The four strings of one Inhibit call and the pipe end the fake keeps to watch that lock. The
    // fake owns `readEnd` and closes it in its destructor.
    struct Inhibitor {
        QStringList arguments;
        int readEnd = -1;
    };
    ~FakeLogind() override {
        for (const Inhibitor& i : inhibitors) ::close(i.readEnd);
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        int ends[2];
        if (::pipe(ends) != 0) return {};
        inhibitors.push_back({{what, who, why, mode}, ends[0]});
        // The constructor duplicates the descriptor. Our own end must be closed afterwards, or the
        // pipe would never hang up and `released` would stay false.
        QDBusUnixFileDescriptor handed(ends[1]);  // a copy travels; ours closes now
        ::close(ends[1]);
        return handed;
    }

public:
    // Whether every copy of the write end of inhibitor `index` has been closed.
    bool released(std::size_t index) const {
        // The zero timeout makes this a plain query: poll returns 0 while a write end is open, and
        // reports a hangup once the last one is closed.
        pollfd p{inhibitors.at(index).readEnd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLIN));
    }

    std::vector<Inhibitor> inhibitors;
};

// One application serves all tests, since Qt allows a single instance per process. It keeps
// references to argc and argv, which therefore have to be static as well.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "power_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs the event loop in slices of up to 20 ms until the condition holds or about five seconds
// have passed. Everything on the bus is delivered here, so a test that merely slept would see
// nothing. The final call decides the result, so a condition met at the very end still counts.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class LogindPowerNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        if (!test::PrivateDBusDaemon::installed()) GTEST_SKIP() << "dbus-daemon is not installed";
        bus_ = std::make_unique<test::PrivateDBusDaemon>(test::PrivateDBusDaemon::Type::system);
        const QString address = bus_->address();
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon printed no address";
        // Two named connections in one process make the fake and the tested object talk through
        // the daemon like separate programs.
        logindSide_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("logind-side")));
        appSide_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("app-side")));
        ASSERT_TRUE(logindSide_->isConnected());
        ASSERT_TRUE(appSide_->isConnected());
        // Service and object must be in place before a test builds its LogindPowerNotifications,
        // which asks for an inhibitor without being told to.
        ASSERT_TRUE(logindSide_->registerService(QString::fromLatin1(LogindPowerNotifications::service)));
        ASSERT_TRUE(logindSide_->registerObject(QString::fromLatin1(LogindPowerNotifications::path), &logind_,
                                                QDBusConnection::ExportAllSlots));
    }

    void TearDown() override {
        // Qt keeps named connections in a registry, so dropping our handles does not close them.
        // Without the disconnects the next test would get the old connection under the same name,
        // tied to a daemon that has stopped. This also runs after a skipped SetUp, where the
        // pointers are still null.
        logindSide_.reset();
        appSide_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("logind-side"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app-side"));
        bus_.reset();
    }

    void prepareForSleep(bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(LogindPowerNotifications::path),
                                                         QString::fromLatin1(LogindPowerNotifications::interface),
                                                         QStringLiteral("PrepareForSleep"));
        signal << start;
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(logindSide_->send(signal));
    }

    std::unique_ptr<test::PrivateDBusDaemon> bus_;
    FakeLogind logind_;
    std::unique_ptr<QDBusConnection> logindSide_, appSide_;
};

TEST_F(LogindPowerNotificationsTest, SleepWaitsForTheHandlersAndWakeTakesANewDelay) {
    LogindPowerNotifications power(*appSide_);
    ASSERT_TRUE(power.isListening());
    // The fake answers on this same thread, so the lock can arrive only while events are being
    // processed.
    ASSERT_TRUE(waitFor([&] { return power.holdsInhibitor(); }));
    ASSERT_EQ(logind_.inhibitors.size(), 1u);
    EXPECT_EQ(logind_.inhibitors[0].arguments.at(0), "sleep");
    EXPECT_EQ(logind_.inhibitors[0].arguments.at(3), "delay");
    EXPECT_FALSE(logind_.released(0));

    std::vector<std::string> seen;
    bool heldWhileStopping = false;
    const auto sleepToken = power.observe(PowerNotifications::Event::willSleep, [&] {
        seen.push_back("sleep");
        // Sampled inside the handler because the lock is gone by the time the test looks again.
        // Both views are needed: what the object believes, and what the pipe shows.
        heldWhileStopping = power.holdsInhibitor() && !logind_.released(0);
    });
    const auto wakeToken = power.observe(PowerNotifications::Event::didWake, [&] { seen.push_back("wake"); });

    prepareForSleep(true);
    ASSERT_TRUE(waitFor([&] { return !seen.empty(); }));
    EXPECT_TRUE(heldWhileStopping);
    // Checked without waiting, so the object must let go in the same pass that ran the handlers.
    // The pipe below gets time, as it hangs up only after every copy is closed.
    EXPECT_FALSE(power.holdsInhibitor());
    EXPECT_TRUE(waitFor([&] { return logind_.released(0); }));

    prepareForSleep(false);
    ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"sleep", "wake"}));
    EXPECT_TRUE(waitFor([&] { return power.holdsInhibitor(); }));
    // The second entry is the lock taken on waking; the first was released and is not reused.
    EXPECT_EQ(logind_.inhibitors.size(), 2u);
}

TEST(LogindPowerNotificationsWithoutBus, DoesNothing) {
    application();
    // No connection has this name, so Qt returns a disconnected one. Construction and `observe`
    // must still work, simply without any event ever arriving.
    LogindPowerNotifications power(QDBusConnection(QStringLiteral("no such bus")));
    EXPECT_FALSE(power.isListening());
    EXPECT_FALSE(power.holdsInhibitor());
    bool ran = false;
    const auto token = power.observe(PowerNotifications::Event::willSleep, [&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tonlark

#include "LogindPowerNotificationsTest.moc"
