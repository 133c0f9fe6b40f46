/*
 * Tests the appearance flags and the object that fills them from the desktop's settings portal,
 * with the application palette as the fallback. The portal tests start a private D-Bus daemon and
 * open two connections to it, one serving a fake portal and one used by the code under test.
 * Requests, replies and change signals cross that bus and are handled by the Qt event loop, so
 * these tests attach a signal spy before starting and then wait on its count. Other tests cover a
 * missing portal, a missing bus and the environment variables that announce a session bus. Palette
 * and environment belong to the whole process, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "platform/appearance/Appearance.h"
#include "platform/appearance/DesktopAppearance.h"
#include "support/PrivateDBusDaemon.h"

namespace tonlark {
namespace {

TEST(Appearance, NotifiesOnlyWhenAFlagChanges) {
    Appearance a;
    QSignalSpy spy(&a, &Appearance::changed);
    // A new Appearance has all three flags off, so neither this call nor the empty set below
    // changes anything.
    a.setDark(false);
    a.setFlags({});
    EXPECT_EQ(spy.count(), 0);
    a.setDark(true);
    a.setIncreasedContrast(true);
    a.setReduceTransparency(true);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(a.flags(), (AppearanceFlags{true, true, true}));
    // Setting all the flags at once to the values they already have is silent too.
    a.setFlags({true, true, true});
    EXPECT_EQ(spy.count(), 3);
}

// A stand-in for the desktop's settings portal on a private bus.
class FakePortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    std::map<QString, uint> values;  // keys of org.freedesktop.appearance
    // Counts every request, including those answered with an error, so a test can tell that a
    // question for a missing key has reached the portal.
    int reads = 0;

    void change(const QString& key, uint value) {
        // The stored value changes before the signal goes out, so a Read made in response gets the
        // new value. The signal wraps the value in one variant, unlike the reply of Read, which
        // uses two.
        values[key] = value;
        emit SettingChanged(QStringLiteral("org.freedesktop.appearance"), key, QDBusVariant(value));
    }

public slots:
    QDBusVariant Read(const QString& ns, const QString& key) {
        ++reads;
        const auto it = values.find(key);
        if (ns != QLatin1String("org.freedesktop.appearance") || it == values.end()) {
            // Once an error reply has been sent, Qt ignores the slot's return value, so the empty
            // variant below never reaches the caller.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
            return {};
        }
        // The portal answers with the value wrapped in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(it->second)));
    }

signals:
    void SettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);
};

// A private session bus (its own dbus-daemon) for the duration of a test.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves the connections null. The test body does not run then, but TearDown
        // still does, which is why it checks portalSide_ first.
        if (!test::PrivateDBusDaemon::installed()) GTEST_SKIP() << "dbus-daemon is not installed";
        bus_ = std::make_unique<test::PrivateDBusDaemon>();
        address_ = bus_->address();
        ASSERT_FALSE(address_.isEmpty()) << "dbus-daemon printed no address";
        // The two names give two separate connections, so the portal and the application meet as
        // different peers on the bus. Asking for the same name twice would return the same
        // connection.
        portalSide_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("portal-side")));
        appSide_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("app-side")));
        ASSERT_TRUE(portalSide_->isConnected());
        ASSERT_TRUE(appSide_->isConnected());
    }

    void TearDown() override {
        if (portalSide_) {
            portalSide_->unregisterObject(QString::fromLatin1(DesktopAppearance::portalPath));
            portalSide_->unregisterService(QString::fromLatin1(DesktopAppearance::portalService));
        }
        // A named connection closes only when no QDBusConnection object refers to it any more, so
        // the objects are dropped before the names are disconnected. The daemon goes last, after
        // both of its clients.
        portalSide_.reset();
        appSide_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-side"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app-side"));
        bus_.reset();
    }

    // Makes the fake portal reachable under the name and path the application side looks for.
    // Exporting the slots makes Read callable, and exporting the signals relays SettingChanged to
    // the bus. The test keeps ownership of the portal.
    void publish(FakePortal& portal) {
        ASSERT_TRUE(portalSide_->registerService(QString::fromLatin1(DesktopAppearance::portalService)));
        ASSERT_TRUE(portalSide_->registerObject(QString::fromLatin1(DesktopAppearance::portalPath), &portal,
                                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    }

    std::unique_ptr<test::PrivateDBusDaemon> bus_;
    QString address_;
    std::unique_ptr<QDBusConnection> portalSide_, appSide_;
};

TEST_F(PrivateBus, ReadsColourSchemeAndContrastFromThePortalAndFollowsChanges) {
    FakePortal portal;
    portal.values = {{QStringLiteral("color-scheme"), 1}, {QStringLiteral("contrast"), 1}};
    publish(portal);

    // Only the reduce-transparency flag starts on. The portal values supply the other two, so all
    // three being on at the end shows that this one was not reset.
    Appearance appearance({false, false, true});
    DesktopAppearance desktop(appearance, *appSide_);
    QSignalSpy updates(&desktop, &DesktopAppearance::portalUpdated);
    desktop.start();
    // One update is expected for each of the two keys. Waiting runs the event loop, which both
    // ends need because they live on this thread. The count is never reset, so the later waits
    // look for 3 and then 4.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates.count() >= 2; }, 5000));
    EXPECT_TRUE(desktop.portalAnswered());
    EXPECT_EQ(appearance.flags(), (AppearanceFlags{true, true, true}));  // reduce transparency is left alone

    portal.change(QStringLiteral("color-scheme"), 2);  // prefer light
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates.count() >= 3; }, 5000));
    EXPECT_FALSE(appearance.dark());
    portal.change(QStringLiteral("contrast"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates.count() >= 4; }, 5000));
    EXPECT_FALSE(appearance.increasedContrast());
}

TEST_F(PrivateBus, NoPreferenceFallsBackToThePalette) {
    FakePortal portal;
    portal.values = {{QStringLiteral("color-scheme"), 0}};  // no contrast key at all
    publish(portal);

    // The palette is shared by the whole application, so the old one is kept to be put back.
    const QPalette saved = QGuiApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    QGuiApplication::setPalette(dark);

    Appearance appearance;
    DesktopAppearance desktop(appearance, *appSide_);
    QSignalSpy updates(&desktop, &DesktopAppearance::portalUpdated);
    desktop.start();
    // The colour-scheme answer gives one update, but the missing contrast key gives an error and
    // no update to wait for. The read count shows that both questions were asked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates.count() >= 1 && portal.reads >= 2; }, 5000));
    QTest::qWait(50);  // the failed contrast question has arrived too
    EXPECT_TRUE(appearance.dark());
    EXPECT_FALSE(appearance.increasedContrast());

    // Restoring the palette is also the last step of the test: the running object must follow it
    // back to light. Processing events lets a queued palette change arrive before the check.
    QGuiApplication::setPalette(saved);
    QCoreApplication::processEvents();
    EXPECT_FALSE(appearance.dark());
}

TEST_F(PrivateBus, ABusWithoutAPortalLeavesThePaletteReading) {
    // Dark and contrast start on, so finding them off shows that they were really overwritten and
    // not just left at their defaults.
    Appearance appearance({true, true, false});
    DesktopAppearance desktop(appearance, *appSide_);
    QElapsedTimer t;
    t.start();
    desktop.start();
    EXPECT_LT(t.elapsed(), 1000);  // nothing waits for the bus
    // No event loop has run since start, so this value can only come from a palette read made
    // directly inside it.
    EXPECT_FALSE(appearance.dark());  // the default palette is light
    QTest::qWait(200);                // the error replies arrive and change nothing
    EXPECT_FALSE(desktop.portalAnswered());
    EXPECT_EQ(appearance.flags(), (AppearanceFlags{false, false, false}));
}

TEST(DesktopAppearance, WithoutASessionBusReadsOnlyThePalette) {
    Appearance appearance({true, false, false});
    // A name that was never connected gives a QDBusConnection that is not connected, which stands
    // for a machine without a session bus.
    DesktopAppearance desktop(appearance, QDBusConnection(QStringLiteral("not-connected")));
    desktop.start();
    EXPECT_FALSE(appearance.dark());
    EXPECT_FALSE(desktop.portalAnswered());
}

TEST(DesktopAppearance, FindsASessionBusOnlyWhereOneIsAnnounced) {
    QTemporaryDir runtime;
    // Both variables are saved and then controlled by the test, so the result does not depend on
    // the session it runs in.
    const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    EXPECT_FALSE(DesktopAppearance::sessionBusReachable());
    QFile bus(runtime.filePath(QStringLiteral("bus")));
    ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
    // An empty ordinary file named "bus" is enough, so the check looks for the file and does not
    // try to connect.
    bus.close();
    EXPECT_TRUE(DesktopAppearance::sessionBusReachable());
    // The address leads nowhere, yet the bus counts as reachable: a set variable is taken as an
    // announcement without being tried.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(DesktopAppearance::sessionBusReachable());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_FALSE(DesktopAppearance::sessionBusReachable());
    auto restore = [](const char* name, const QByteArray& v) {
        // A null array means the variable was not set, so it is removed again. Writing it back as
        // an empty string would leave it defined.
        if (v.isNull()) qunsetenv(name); else qputenv(name, v);
    };
    restore("DBUS_SESSION_BUS_ADDRESS", savedAddress);
    restore("XDG_RUNTIME_DIR", savedRuntime);
}

}  // namespace
}  // namespace tonlark

#include "AppearanceTest.moc"
