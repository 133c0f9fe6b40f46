// The update-check row against a feed served by the test on this machine.
#include <gtest/gtest.h>

#include <QQmlContext>
#include <QPointer>
#include <QQmlExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include "SettingsScreens.h"
#include "model/DirectUpdateChecker.h"
#include "ui/settings/UpdateCheck.h"

namespace tonlark::testing {
namespace {

// A one-page HTTP server on 127.0.0.1 that answers every request with the response it holds.
class FeedServer final : public QObject {
public:
    // Port 0 lets the system pick a free port, which url() then reads back, so tests running side
    // by side do not collide. A constructor cannot use the fatal assertions, hence ADD_FAILURE.
    FeedServer() {
        if (!server_.listen(QHostAddress::LocalHost, 0)) ADD_FAILURE() << "cannot listen on 127.0.0.1";
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several queued connections, so the loop
            // drains the queue.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll();
                    // A request may arrive in pieces. The blank line that ends the HTTP headers
                    // marks it as complete; until then the bytes stay in request_.
                    if (!request_.contains("\r\n\r\n")) return;
                    request_.clear();
                    // The socket is queued even when nothing is held, so held and immediate
                    // answers share one path through release().
                    waiting_.push_back(socket);
                    if (!holding_) release();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/appcast/tonlark.xml").arg(server_.serverPort()); }
    std::size_t waitingCount() const { return waiting_.size(); }
    // The response is read when release() writes it, not when the request arrives, so a test sets
    // it before letting the check finish.
    void answer(int status, QByteArray body) {
        status_ = status;
        body_ = std::move(body);
    }
    // While held, requests wait for release(), so that a test sees the check running.
    void hold() { holding_ = true; }
    // Ends the hold as well, so a test that wants to hold the next request must call hold() again.
    // The list is emptied before anything is written, so the loop runs over a list that no later
    // event can change.
    void release() {
        holding_ = false;
        for (QTcpSocket* socket : std::exchange(waiting_, {})) {
            // The QPointer is null when the client hung up while waiting and its socket has been
            // deleted.
            if (!socket) continue;
            socket->write("HTTP/1.1 " + QByteArray::number(status_) +
                          " Status\r\nContent-Type: application/xml\r\nContent-Length: " +
                          QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
            // Closes after the pending bytes have been sent, as the Connection: close header
            // announces; the disconnected signal then deletes the socket.
            socket->disconnectFromHost();
        }
    }
    // Builds a feed with a single item. Both arguments go into XML attributes unescaped, so they
    // must not contain quotes, ampersands or angle brackets.
    static QByteArray feedOffering(const char* version, const char* url) {
        return QByteArray("<?xml version=\"1.0\"?><rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                          "<channel><item><enclosure sparkle:shortVersionString=\"") +
               version + "\" url=\"" + url + "\"/></item></channel></rss>";
    }

private:
    QTcpServer server_;
    QByteArray request_;
    std::vector<QPointer<QTcpSocket>> waiting_;
    bool holding_ = false;
    int status_ = 200;
    QByteArray body_;
};

class UpdateRow : public SettingsScreen {
public:
    // The model's checker reads its feed from the environment when it is made.
    void showWithFeed(const QString& feed) {
        // Set just before the model is made and unset right after, so the address does not leak
        // into models that later tests make in the same process.
        qputenv(DirectUpdateChecker::feedEnvironmentVariable, feed.toUtf8());
        AppModel& model = world.makeModel();
        qunsetenv(DirectUpdateChecker::feedEnvironmentVariable);
        // A failed assertion leaves this function but not the test that called it, and check then
        // stays null.
        ASSERT_NE(show("UpdateCheckRow.qml", {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}},
                       QSize(620, 40)),
                  nullptr);
        check = root->findChild<UpdateCheck*>(QStringLiteral("updateCheck"));
        ASSERT_NE(check, nullptr);
        // Records the address in place of opening it, so a press on the download button can be
        // checked without starting a browser.
        check->openAddress = [this](const QUrl& url) { opened.push_back(url); };
    }
    // Evaluates the name in the row's own QML context, so colours are compared with the theme in
    // force and not with fixed values.
    QRgb themeColor(const char* name) {
        QQmlExpression expression(qmlContext(root), root, QStringLiteral("Theme.") + QLatin1String(name));
        return expression.evaluate().value<QColor>().rgba();
    }
    QRgb statusColor() { return item("updateStatusText")->property("color").value<QColor>().rgba(); }
    // Presses the row's button and waits for the check it starts to end. A refused connection
    // may end the check before the row is looked at.
    void checkNow(bool seeChecking = true) {
        // The hold must come before the click. Otherwise the answer could arrive before the
        // running state below is looked at.
        if (server && seeChecking) server->hold();
        click("checkButton");
        if (!seeChecking) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !check->checking(); }, 5000));
            settle();
            return;
        }
        EXPECT_TRUE(check->checking());
        EXPECT_EQ(text("updateStatusText"), QStringLiteral("Checking for updates…"));
        EXPECT_EQ(item("checkButton")->property("text").toString(), QStringLiteral("Checking…"));
        EXPECT_FALSE(item("checkButton")->isEnabled());
        // A press while the check runs starts no second check.
        click("checkButton");
        if (server) {
            // Waits until the request has reached the server; a count of exactly one then shows
            // that the second press sent nothing.
            EXPECT_TRUE(QTest::qWaitFor([this] { return server->waitingCount() > 0; }, 5000));
            EXPECT_EQ(server->waitingCount(), 1u);
            server->release();
        }
        EXPECT_TRUE(QTest::qWaitFor([this] { return !check->checking(); }, 5000));
        settle();
    }

    UpdateCheck* check = nullptr;
    // Not owned, and null when a test has no server. The test declares the server before the row
    // so that it outlives it.
    FeedServer* server = nullptr;
    std::vector<QUrl> opened;
};

// One row goes through three checks without being rebuilt, so each outcome has to replace the
// text, colour and buttons left by the one before.
TEST(UpdateCheckRow, FollowsTheCheckThroughFailureUpToDateAndANewerVersionWithItsDownload) {
    FeedServer server;
    UpdateRow row;
    row.server = &server;
    row.showWithFeed(server.url());
    // Before the first check the row names the feed's host, without port or path.
    EXPECT_EQ(row.text("updateStatusText"), QStringLiteral("Direct download build · updates via 127.0.0.1"));
    EXPECT_EQ(row.statusColor(), row.themeColor("secondary"));
    EXPECT_TRUE(row.shown("checkButton"));
    EXPECT_EQ(row.item("checkButton")->property("text").toString(), QStringLiteral("Check for updates"));

    server.answer(404, "missing");
    row.checkNow();
    EXPECT_EQ(row.text("updateStatusText"), QStringLiteral("Update feed unavailable."));
    EXPECT_EQ(row.statusColor(), row.themeColor("secondary"));
    EXPECT_TRUE(row.item("checkButton")->isEnabled());
    EXPECT_EQ(row.item("checkButton")->property("text").toString(), QStringLiteral("Check for updates"));

    // The feed offers the version the row reports as current, so an equal version must not count
    // as an update.
    server.answer(200, FeedServer::feedOffering("1.4.0", "https://downloads.example/tonlark-1.4.0.tar.gz"));
    row.checkNow();
    EXPECT_EQ(row.text("updateStatusText"), QStringLiteral("Tonlark 1.4.0 is up to date."));
    EXPECT_EQ(row.statusColor(), row.themeColor("accent"));
    EXPECT_TRUE(row.item("checkButton")->isEnabled());

    server.answer(200, FeedServer::feedOffering("1.5.2", "https://downloads.example/tonlark-1.5.2.tar.gz"));
    row.checkNow();
    EXPECT_EQ(row.text("updateStatusText"), QStringLiteral("Tonlark 1.5.2 is available."));
    EXPECT_EQ(row.statusColor(), row.themeColor("accent"));
    // The download button takes the place of the check button once a newer version is known.
    EXPECT_FALSE(row.shown("checkButton"));
    ASSERT_TRUE(row.shown("downloadButton"));
    EXPECT_EQ(row.item("downloadButton")->property("text").toString(), QStringLiteral("Download update"));

    // The download stays offered; each press opens the same address and checks nothing.
    row.click("downloadButton");
    row.click("downloadButton");
    const QUrl download(QStringLiteral("https://downloads.example/tonlark-1.5.2.tar.gz"));
    EXPECT_EQ(row.opened, (std::vector<QUrl>{download, download}));
    EXPECT_TRUE(row.check->downloadAvailable());
}

TEST(UpdateCheckRow, AFeedNobodyAnswersShowsTheTransportFailureAndCanBeRetried) {
    quint16 closedPort = 0;
    {
        // The probe obtains a free port and gives it up at the end of the block, so the row's
        // connection finds no listener there.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    UpdateRow row;
    row.showWithFeed(QStringLiteral("http://127.0.0.1:%1/appcast/tonlark.xml").arg(closedPort));
    row.checkNow(false);
    // No response at all reads differently from the 404 above, which gave "Update feed
    // unavailable."
    EXPECT_EQ(row.text("updateStatusText"), QStringLiteral("Could not check for updates."));
    EXPECT_EQ(row.statusColor(), row.themeColor("secondary"));
    EXPECT_TRUE(row.item("checkButton")->isEnabled());
}

// Calls the static text functions directly, without a window. A failure's message is shown word
// for word, while the button title ignores it and offers the check again.
TEST(UpdateCheckRow, TextsOfEveryStatus) {
    using S = DirectUpdateStatus;
    EXPECT_EQ(UpdateCheck::statusTextFor(S::idle(), {}), QStringLiteral("Direct download build · no update feed configured"));
    EXPECT_EQ(UpdateCheck::statusTextFor(S::failed(QStringLiteral("Update feed URL is not configured.")), {}),
              QStringLiteral("Update feed URL is not configured."));
    EXPECT_EQ(UpdateCheck::buttonTitleFor(S::checking()), QStringLiteral("Checking…"));
    EXPECT_EQ(UpdateCheck::buttonTitleFor(S::failed(QStringLiteral("x"))), QStringLiteral("Check for updates"));
}

}  // namespace
}  // namespace tonlark::testing
