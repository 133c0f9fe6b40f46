/*
 * Checks the update checker at two levels: feeds given directly to its parser, and whole checks
 * over real HTTP on the loopback interface. A small server gives the answer a test has set, a
 * helper runs one check while the Qt event loop turns and records each status, and a log collector
 * catches the description of a failure. Client and server share one thread, so nothing moves
 * unless events are processed, and each wait has a deadline. The tables pair a feed or a server
 * behaviour with the expected outcome, and most cases use a fresh checker so that no status
 * carries over.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <ostream>
#include <vector>

#include "model/BuildVersion.h"
#include "model/DirectUpdateChecker.h"

namespace tonlark {

// GoogleTest finds this through the namespace of the argument's type, so it has to stay in
// tonlark. In the unnamed namespace below it would not be found, and failed comparisons would
// print raw bytes.
void PrintTo(const DirectUpdateStatus& s, std::ostream* os) {
    *os << "{kind " << static_cast<int>(s.kind()) << ", current \"" << s.currentVersion().toStdString()
        << "\", version \"" << s.version().toStdString() << "\", url \""
        << s.downloadURL().toString().toStdString() << "\", message \"" << s.message().toStdString() << "\"}";
}

namespace {

using namespace std::chrono_literals;
using Kind = DirectUpdateStatus::Kind;

// A one-page HTTP server on 127.0.0.1 that answers every request the same way.
class FeedServer final : public QObject {
public:
    enum class Mode {
        respond,  // status line, headers and the whole body, then close
        silent,   // read the request and never answer
        trickle,  // announce a large body and send one byte every 20 ms
        flood,    // a body of `floodBytes` with no length announced, then close
        cut,      // announce more than the body and close after the body
    };
    // Which fields count depends on the mode: respond uses status, body and headers, trickle and
    // flood use status and headers, cut only the status, and silent none. Only flood reads
    // floodBytes.
    struct Response {
        int status = 200;
        QByteArray body;
        Mode mode = Mode::respond;
        QByteArray headers;  // extra header lines, each ending in \r\n
        qint64 floodBytes = 0;
    };

    // Port 0 lets the system pick a free port, so test runs side by side do not collide. A
    // constructor cannot use the ASSERT macros, so a failed listen is recorded and the test goes
    // on.
    FeedServer() {
        if (!server_.listen(QHostAddress::LocalHost, 0)) ADD_FAILURE() << "cannot listen on 127.0.0.1";
        connect(&server_, &QTcpServer::newConnection, this, &FeedServer::accept);
    }

    // The port is known only after listening, so the address has to be asked for and cannot be a
    // constant.
    QString url(const QString& path = QStringLiteral("/appcast/tonlark.xml")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    // Builds a response for the mode respond. The private overload that takes a socket is the one
    // that sends it.
    static Response answer(int status, QByteArray body, QByteArray headers = {}) {
        Response r;
        r.status = status;
        r.body = std::move(body);
        r.headers = std::move(headers);
        return r;
    }
    static Response behaving(Mode mode, qint64 floodBytes = 0) {
        Response r;
        r.mode = mode;
        r.floodBytes = floodBytes;
        return r;
    }
    // The response is read when a request is complete, so a change also applies to a connection
    // that is already open but has not yet sent its whole request.
    void setResponse(Response r) { response_ = std::move(r); }
    void setFeed(QByteArray body) { response_ = answer(200, std::move(body)); }
    // One entry for each answered request, holding the request line and headers without the blank
    // line that ends them. Redirects that are followed add entries too.
    const std::vector<QByteArray>& requests() const { return requests_; }

private:
    void accept() {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // emptied each time.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // Moves ownership from the listening server to this object. Normally the socket goes
            // earlier, through deleteLater on disconnect.
            socket->setParent(this);
            // Each connection has its own buffer. The lambda shares in its ownership, so it lives
            // as long as the connection to the signal.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                // A request may arrive in pieces. It is answered once, when the blank line first
                // appears: after "GET / HT" nothing happens, and the piece that completes the
                // headers triggers the answer. Later bytes are ignored.
                const bool hadRequest = buffer->contains("\r\n\r\n");
                buffer->append(socket->readAll());
                if (hadRequest || !buffer->contains("\r\n\r\n")) return;
                // Recorded before the answer is sent, so a test that sees the client's result also
                // finds the request, and silent requests are counted as well.
                requests_.push_back(buffer->left(buffer->indexOf("\r\n\r\n")));
                answer(socket);
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void answer(QTcpSocket* socket) {
        const Response& r = response_;
        const QByteArray statusLine = "HTTP/1.1 " + QByteArray::number(r.status) + " Status\r\n";
        switch (r.mode) {
            case Mode::respond:
                // The length is that of the bytes as sent. For a body labelled as compressed this
                // is the size before decoding, so the transfer itself is complete and only the
                // decoding can fail.
                socket->write(statusLine + "Content-Type: application/xml\r\nContent-Length: " +
                              QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n" + r.headers +
                              "\r\n" + r.body);
                // disconnectFromHost() waits until the written data has gone out and then closes,
                // so the body is not cut off.
                socket->disconnectFromHost();
                break;
            // The connection stays open without a byte, so only the client's own time limit can
            // end the check.
            case Mode::silent:
                break;
            case Mode::trickle: {
                // The announced million bytes would take more than five hours at one byte every 20
                // ms, so the body never ends within a test.
                socket->write(statusLine + "Content-Length: 1000000\r\n" + r.headers + "\r\n");
                // A child of the socket, so the timer stops and is freed with it when the client
                // hangs up.
                auto* timer = new QTimer(socket);
                connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
                timer->start(20);
                break;
            }
            case Mode::cut:
                // Announces 5000 bytes but sends the five of "<rss>" and closes, so the client can
                // tell that the transfer is incomplete.
                socket->write(statusLine + "Content-Length: 5000\r\n\r\n<rss>");
                socket->disconnectFromHost();
                break;
            case Mode::flood:
                // Without an announced length the body ends when the connection closes. The client
                // cannot know the size beforehand and has to count while receiving.
                socket->write(statusLine + "Connection: close\r\n" + r.headers + "\r\n");
                socket->write(QByteArray(r.floodBytes, ' '));
                socket->disconnectFromHost();
                break;
        }
    }

    QTcpServer server_;
    Response response_;
    std::vector<QByteArray> requests_;
};

// Collects the "updates" log lines while alive; other messages pass to the previous handler.
class UpdateLog final {
public:
    // Qt has one message handler for the whole process, so only one collector should be alive at a
    // time. Clearing first keeps lines of an earlier case out of the count.
    UpdateLog() {
        lines().clear();
        previous() = qInstallMessageHandler(&UpdateLog::handle);
    }
    ~UpdateLog() { qInstallMessageHandler(previous()); }
    // Static because Qt takes a plain function pointer as handler, which cannot carry an object.
    static std::vector<QString>& lines() {
        static std::vector<QString> l;
        return l;
    }

private:
    static QtMessageHandler& previous() {
        static QtMessageHandler p = nullptr;
        return p;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // Both the type and the category have to match, so a warning in the same category still
        // reaches the normal output.
        if (type == QtDebugMsg && context.category == QLatin1String("updates")) {
            lines().push_back(text);
            return;
        }
        if (previous()) previous()(type, context, text);
    }
};

// Leaves the other settings, such as time and size limits, at the checker's defaults; a test that
// needs shorter ones changes the result.
DirectUpdateChecker::Settings settingsFor(const QString& feed, const QString& running = "2.0.0") {
    DirectUpdateChecker::Settings s;
    s.feedAddress = feed;
    s.runningVersion = running;
    return s;
}

// Runs one check to its end and answers every status it passed through.
std::vector<DirectUpdateStatus> runCheck(DirectUpdateChecker& checker) {
    // Filled by the slot below at each signal, so statuses that pass quickly are kept as well,
    // including those emitted while check() is still running.
    std::vector<DirectUpdateStatus> seen;
    // The spy is there for its wait(), which turns the event loop and returns early when the next
    // status arrives.
    QSignalSpy spy(&checker, &DirectUpdateChecker::statusUpdated);
    const auto connection = QObject::connect(&checker, &DirectUpdateChecker::statusUpdated, &checker,
                                             [&] { seen.push_back(checker.status()); });
    checker.check();
    // Keeps a check that never ends from hanging the test run. When check() has already finished
    // on return, the loop is not entered at all.
    const QDeadlineTimer deadline(10s);
    while (checker.status().kind() == Kind::checking && !deadline.hasExpired()) spy.wait(100);
    // The slot refers to the local vector, so it has to be gone before this function returns; the
    // checker may be used for another check.
    QObject::disconnect(connection);
    EXPECT_NE(checker.status().kind(), Kind::checking) << "the check did not end";
    return seen;
}

// Declares the sparkle prefix and opens rss and channel, so the given items start at the third
// level. Nothing is escaped: the text goes into the feed as it is, which lets tests insert broken
// markup.
QByteArray feedWith(const QByteArray& items) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Tonlark</title>)" +
           items + "</channel></rss>";
}

// The address is put into the attribute unescaped, so an ampersand or a quote in it would make the
// feed malformed.
QByteArray item(const QByteArray& version, const QByteArray& url) {
    return "<item><title>Tonlark " + version + R"(</title><enclosure sparkle:shortVersionString=")" +
           version + R"(" url=")" + url + R"(" length="1000" type="application/octet-stream"/></item>)";
}

// The names are numbered because XML forbids the same attribute twice on one element; equal names
// would fail for that reason and not for their number. Twelve bytes each are enough for indexes of
// up to six digits.
QByteArray manyAttributes(int count) {
    QByteArray text;
    text.reserve(count * 12);
    for (int i = 0; i < count; ++i) text += "a" + QByteArray::number(i) + "=\"x\" ";
    return text;
}

// Well formed at any depth, so a refusal can only come from the depth itself.
QByteArray nested(int depth) { return QByteArray("<d>").repeated(depth) + QByteArray("</d>").repeated(depth); }

TEST(DirectUpdateCheckerParse, AFeedPastTheStructuralBoundsIsReadOnlyUpToThem) {
    const QByteArray good = item("2.1", "https://example.com/a.dmg");
    // Taken from the checker, so the cases stay right at the bound and one past it when the limits
    // change.
    const int attributes = DirectUpdateChecker::maximumAttributes;
    const int depth = DirectUpdateChecker::maximumDepth;
    struct Case {
        const char* name;
        QByteArray feed;
        bool found;
        bool readable;
    };
    // The pairs at the bound and one past it catch a comparison that is off by one. An oversized
    // element after a usable enclosure does no harm, as reading has already found its answer.
    // Equals signs inside values, comments and CDATA must not count as attributes.
    const Case cases[] = {
        {"attributes at the bound", feedWith("<x " + manyAttributes(attributes) + "/>" + good), true, true},
        {"one attribute too many", feedWith("<x " + manyAttributes(attributes + 1) + "/>" + good), false, false},
        {"a hostile element after the enclosure", feedWith(good + "<x " + manyAttributes(200000) + "/>"), true,
         true},
        {"'=' inside values, comments and CDATA",
         feedWith("<x a=\"" + QByteArray(500, '=') + "\"/><!-- " + QByteArray(500, '=') + " --><![CDATA[" +
                  QByteArray(500, '=') + "]]>" + good),
         true, true},
        // rss and channel are two levels of the feed already.
        {"nesting at the bound", feedWith(nested(depth - 2) + good), true, true},
        {"nesting one level too deep", feedWith(nested(depth - 1) + good), false, false},
        {"a million levels", QByteArray("<d>").repeated(1000000), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DirectUpdateChecker::Reading reading = DirectUpdateChecker::read(c.feed);
        EXPECT_EQ(reading.enclosure.has_value(), c.found);
        // Whether the feed was readable matters only without an enclosure: it separates a feed
        // that offers nothing from one that could not be read.
        if (!c.found) {
            EXPECT_EQ(reading.readable, c.readable);
        }
    }
}

TEST(DirectUpdateCheckerParse, FindsTheFirstUsableEnclosure) {
    using E = DirectUpdateChecker::Enclosure;
    const QUrl dmg("https://example.com/Tonlark-2.1.dmg");
    struct Case {
        const char* name;
        QByteArray feed;
        std::optional<E> expected;
    };
    // An enclosure is usable only with both a version and an address; the first usable one in
    // document order wins, even when a later one is newer. Broken markup after it does not matter:
    // the feed that ends inside "<tit" still gives 2.1. For parse() a malformed feed and one
    // without an enclosure look the same.
    const Case cases[] = {
        {"sparkle version", feedWith(item("2.1", "https://example.com/Tonlark-2.1.dmg")), E{"2.1", dmg}},
        {"plain version attribute",
         feedWith(
             R"(<item><enclosure shortVersionString="2.1" url="https://example.com/Tonlark-2.1.dmg"/></item>)"),
         E{"2.1", dmg}},
        {"sparkle version wins",
         feedWith(
             R"(<enclosure shortVersionString="9" sparkle:shortVersionString="2.1" url="https://example.com/Tonlark-2.1.dmg"/>)"),
         E{"2.1", dmg}},
        {"first without url skipped",
         feedWith(R"(<enclosure sparkle:shortVersionString="3.0"/>)" +
                  item("2.1", "https://example.com/Tonlark-2.1.dmg")),
         E{"2.1", dmg}},
        {"first without version skipped",
         feedWith(R"(<enclosure url="https://example.com/x.dmg"/>)" +
                  item("2.1", "https://example.com/Tonlark-2.1.dmg")),
         E{"2.1", dmg}},
        {"first wins",
         feedWith(item("2.1", "https://example.com/Tonlark-2.1.dmg") +
                  item("3.0", "https://example.com/3.dmg")),
         E{"2.1", dmg}},
        {"undeclared prefix",
         R"(<rss><enclosure sparkle:shortVersionString="2.1" url="https://example.com/Tonlark-2.1.dmg"/></rss>)",
         E{"2.1", dmg}},
        {"prefixed element is not an enclosure",
         feedWith(R"(<media:enclosure sparkle:shortVersionString="3.0" url="https://example.com/3.dmg"/>)"),
         std::nullopt},
        {"breaks off after the first enclosure",
         R"(<rss><channel><item><enclosure sparkle:shortVersionString="2.1" url="https://example.com/Tonlark-2.1.dmg"/></item><item><tit)",
         E{"2.1", dmg}},
        {"no enclosure", feedWith("<item><title>News</title></item>"), std::nullopt},
        {"malformed", "<rss><channel><item></channel>", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DirectUpdateChecker::parse(c.feed), c.expected);
    }
}

TEST(DirectUpdateCheckerParse, OnlyHttpsDownloadAddressesAreUsable) {
    for (const QByteArray& url :
         {QByteArray("http://example.com/Tonlark.dmg"), QByteArray("file:///Applications/Calculator.app"),
          QByteArray("javascript:alert(1)"), QByteArray("x-tonlark://install"),
          QByteArray("https:///no-host"), QByteArray("/relative/Tonlark.dmg"), QByteArray("")}) {
        SCOPED_TRACE(url.constData());
        // Version 9.0 is higher than the one offered next to it, so only the address can be the
        // reason for passing it over.
        EXPECT_EQ(DirectUpdateChecker::parse(feedWith(item("9.0", url))), std::nullopt);
        // The next enclosure may still be used.
        const auto found =
            DirectUpdateChecker::parse(feedWith(item("9.0", url) + item("2.1", "https://example.com/a.dmg")));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->version, "2.1");
    }
    // Scheme case does not matter.
    const auto upper = DirectUpdateChecker::parse(feedWith(item("2.1", "HTTPS://example.com/a.dmg")));
    ASSERT_TRUE(upper);
    // QUrl lowercases the scheme while parsing, so the address compares equal to the one written
    // in lower case.
    EXPECT_EQ(upper->downloadURL, QUrl("https://example.com/a.dmg"));
}

TEST(DirectUpdateChecker, OutcomesOfAnsweredChecks) {
    FeedServer server;
    const QUrl dmg("https://example.com/Tonlark-2.1.dmg");
    struct Case {
        const char* name;
        FeedServer::Response response;
        QString running;
        DirectUpdateStatus expected;
    };
    // Versions compare number by number: 2.0.10 is newer than 2.0.9, although it sorts lower as
    // text, and 2.0 equals 2.0.0. A readable feed without a usable download means up to date,
    // while an unreadable body or an error status is a failure. The server error carries a valid
    // feed to show that the status alone decides.
    const Case cases[] = {
        {"newer", FeedServer::answer(200, feedWith(item("2.1", dmg.toEncoded()))), "2.0.9",
         DirectUpdateStatus::updateAvailable("2.1", dmg)},
        {"numerically newer", FeedServer::answer(200, feedWith(item("2.0.10", dmg.toEncoded()))), "2.0.9",
         DirectUpdateStatus::updateAvailable("2.0.10", dmg)},
        {"same version", FeedServer::answer(200, feedWith(item("2.0", dmg.toEncoded()))), "2.0.0",
         DirectUpdateStatus::upToDate("2.0.0")},
        {"older", FeedServer::answer(200, feedWith(item("1.9.9", dmg.toEncoded()))), "2.0.0",
         DirectUpdateStatus::upToDate("2.0.0")},
        {"no enclosure", FeedServer::answer(200, feedWith("<item><title>News</title></item>")), "2.0.0",
         DirectUpdateStatus::upToDate("2.0.0")},
        {"only a non-https download", FeedServer::answer(200, feedWith(item("9.0", "javascript:alert(1)"))),
         "2.0.0", DirectUpdateStatus::upToDate("2.0.0")},
        {"no content", FeedServer::answer(204, ""), "2.0.0", DirectUpdateStatus::upToDate("2.0.0")},
        {"malformed", FeedServer::answer(200, "<html><body>Sign in to the network<br></body>"), "2.0.0",
         DirectUpdateStatus::failed("Update feed unavailable.")},
        {"not found", FeedServer::answer(404, "<h1>Not found</h1>"), "2.0.0",
         DirectUpdateStatus::failed("Update feed unavailable.")},
        {"server error", FeedServer::answer(500, feedWith(item("2.1", dmg.toEncoded()))), "2.0.0",
         DirectUpdateStatus::failed("Update feed unavailable.")},
        {"a body that cannot be decoded",
         FeedServer::answer(200, "this is not gzip at all, not even close", "Content-Encoding: gzip\r\n"),
         "2.0.0", DirectUpdateStatus::failed("Update feed unavailable.")},
        {"a corrupt deflate body", FeedServer::answer(200, QByteArray(64, '\xff'), "Content-Encoding: deflate\r\n"),
         "2.0.0", DirectUpdateStatus::failed("Update feed unavailable.")},
        {"too many attributes on one element",
         FeedServer::answer(200, feedWith("<item><enclosure " + manyAttributes(40000) + "/></item>")), "2.0.0",
         DirectUpdateStatus::failed("Update feed unavailable.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setResponse(c.response);
        // A new checker for each case, so each one starts from idle and no earlier result can pass
        // for the current one.
        DirectUpdateChecker checker(settingsFor(server.url(), c.running));
        EXPECT_EQ(checker.status(), DirectUpdateStatus::idle());
        const auto seen = runCheck(checker);
        // Exactly two signals: a repeated or intermediate status would also reach whoever listens
        // to the checker.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0], DirectUpdateStatus::checking());
        EXPECT_EQ(seen[1], c.expected);
    }
    ASSERT_FALSE(server.requests().empty());
    EXPECT_TRUE(server.requests().front().startsWith("GET /appcast/tonlark.xml HTTP/1.1\r\n"));
    // The feed is asked for without cookies, so requests cannot be tied together through them.
    EXPECT_FALSE(server.requests().front().contains("Cookie:"));
}

TEST(DirectUpdateChecker, BrokenTransfersFailAndAreLogged) {
    FeedServer server;
    // A port nobody listens on.
    quint16 closedPort = 0;
    {
        // Listening for a moment yields a port that was free. The probe closes at the end of this
        // block, so a connection to that port is refused afterwards.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    struct Case {
        const char* name;
        FeedServer::Response response;
        QString feed;
        const char* logged;  // part of the logged description
    };
    // Each case breaks the transfer at another stage: connecting, waiting for an answer,
    // receiving, or following a redirect. The user sees the same text for all of them, so the log
    // line is what tells the causes apart.
    const Case cases[] = {
        {"connection refused", FeedServer::answer(200, ""),
         QStringLiteral("http://127.0.0.1:%1/appcast/tonlark.xml").arg(closedPort), "refused"},
        {"silent past the request timeout", FeedServer::behaving(FeedServer::Mode::silent), server.url(),
         "timed out"},
        {"trickling past the check deadline", FeedServer::behaving(FeedServer::Mode::trickle), server.url(),
         "took longer"},
        {"larger than the limit", FeedServer::behaving(FeedServer::Mode::flood, 5 * 1024 * 1024),
         server.url(), "larger than"},
        {"announced larger than the limit", FeedServer::behaving(FeedServer::Mode::trickle), server.url(),
         "announces"},
        {"redirected in a loop", FeedServer::answer(302, "", "Location: /appcast/tonlark.xml\r\n"),
         server.url(), "redirect"},
        {"redirected to plain http on another host",
         FeedServer::answer(302, "", "Location: http://192.0.2.1/appcast/tonlark.xml\r\n"), server.url(),
         "refused a redirect to http://192.0.2.1/"},
        {"cut short", FeedServer::behaving(FeedServer::Mode::cut), server.url(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setResponse(c.response);
        auto settings = settingsFor(c.feed);
        // Shortened so the test stays quick, and the order matters. Silence hits the 300 ms limit
        // first; a trickle brings a byte every 20 ms, so it is never idle that long and only the
        // 600 ms deadline for the whole check ends it.
        settings.requestTimeout = 300ms;
        settings.checkDeadline = 600ms;
        // The only difference from the other trickle case: a million announced bytes against a
        // limit of 1000 is refused on the announcement, long before that many have arrived.
        if (std::string_view(c.name) == "announced larger than the limit") settings.feedSizeLimit = 1000;
        DirectUpdateChecker checker(settings);
        // Lives for one pass only, so the single expected line belongs to this case.
        UpdateLog log;
        const auto seen = runCheck(checker);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0], DirectUpdateStatus::checking());
        EXPECT_EQ(seen[1], DirectUpdateStatus::failed("Could not check for updates."));
        ASSERT_EQ(UpdateLog::lines().size(), 1u);
        EXPECT_TRUE(UpdateLog::lines()[0].startsWith("Update check failed: "))
            << UpdateLog::lines()[0].toStdString();
        EXPECT_TRUE(UpdateLog::lines()[0].contains(c.logged)) << UpdateLog::lines()[0].toStdString();
    }
}

// Covers an empty, a relative and an unparsable address, other schemes, a missing host, and plain
// HTTP to a remote name. Plain HTTP itself is not refused, since the loopback server of the other
// tests is reached that way.
TEST(DirectUpdateChecker, AnUnusableAddressFailsWithoutChecking) {
    for (const QString& address :
         {QString(), QStringLiteral("appcast/tonlark.xml"), QStringLiteral("http://[::1"),
          QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://updates.example.com/appcast/tonlark.xml"),
          QStringLiteral("http://updates.example.com/appcast/tonlark.xml"), QStringLiteral("data:,<rss/>"),
          QStringLiteral("https:///appcast/tonlark.xml")}) {
        SCOPED_TRACE(address.toStdString());
        DirectUpdateChecker checker(settingsFor(address));
        const auto seen = runCheck(checker);
        // One status and no checking before it. runCheck() waits only while the status is
        // checking, so the failure has to be reported within check() itself.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], DirectUpdateStatus::failed("Update feed URL is not configured."));
    }
}

TEST(DirectUpdateChecker, ChecksRunOneAtATimeAndStartFromTheLastOutcome) {
    FeedServer server;
    server.setFeed(feedWith(item("2.1", "https://example.com/a.dmg")));
    DirectUpdateChecker checker(settingsFor(server.url()));
    checker.check();
    checker.check();  // ignored: a check is running
    // Calls check() a third time, which is ignored like the second, and then waits for the check
    // that is already running.
    runCheck(checker);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(checker.status().kind(), Kind::updateAvailable);

    // The same outcome again still passes through checking.
    const auto again = runCheck(checker);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].kind(), Kind::checking);
    // The finished check leaves the checker ready for another, which makes a request of its own.
    EXPECT_EQ(again[1], DirectUpdateStatus::updateAvailable("2.1", QUrl("https://example.com/a.dmg")));
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(DirectUpdateChecker, DestroyingTheCheckerMidCheckIsSafe) {
    FeedServer server;
    // A server that never answers keeps the request under way for as long as the test needs.
    server.setResponse(FeedServer::behaving(FeedServer::Mode::silent));
    auto checker = std::make_unique<DirectUpdateChecker>(settingsFor(server.url()));
    checker->check();
    const QDeadlineTimer deadline(5s);
    // Waits until the request has really reached the server. Destroying the checker earlier would
    // test one that has not sent anything yet.
    while (server.requests().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(server.requests().size(), 1u);
    checker.reset();
    // Delivers what is still queued after the destruction, such as deferred deletes or the aborted
    // request's signals; a handler that still used the checker would run here.
    QCoreApplication::processEvents();
}

TEST(DirectUpdateChecker, FeedAddressAndRunningVersionSettings) {
    // Cleared first, so a value in the environment of the test run cannot change the result.
    qunsetenv(DirectUpdateChecker::feedEnvironmentVariable);
    EXPECT_EQ(DirectUpdateChecker().feedAddress(), DirectUpdateChecker::builtInFeedAddress());
    qputenv(DirectUpdateChecker::feedEnvironmentVariable, "http://127.0.0.1:9/feed.xml");
    EXPECT_EQ(DirectUpdateChecker().feedAddress(), "http://127.0.0.1:9/feed.xml");
    // The variable is still set at this point, which shows that an address in the settings wins
    // over the environment.
    EXPECT_EQ(DirectUpdateChecker(settingsFor("http://127.0.0.1:8/other.xml")).feedAddress(),
              "http://127.0.0.1:8/other.xml");
    // An empty value counts as no value and falls back to the built-in address.
    qputenv(DirectUpdateChecker::feedEnvironmentVariable, "");
    EXPECT_EQ(DirectUpdateChecker().feedAddress(), DirectUpdateChecker::builtInFeedAddress());
    qunsetenv(DirectUpdateChecker::feedEnvironmentVariable);

    // One version, the build's, whatever the application object declares.
    const QString declared = QCoreApplication::applicationVersion();
    // A version the application object declares must have no effect; 3.1 is there to show up if
    // the checker were to read it.
    QCoreApplication::setApplicationVersion("3.1");
    EXPECT_EQ(DirectUpdateChecker().runningVersion(), QString::fromStdString(buildVersion()));
    EXPECT_FALSE(buildVersion().empty());
    EXPECT_EQ(DirectUpdateChecker(settingsFor("", "1.2")).runningVersion(), "1.2");
    // The application object is shared by all tests in the process, so its version is put back.
    QCoreApplication::setApplicationVersion(declared);
}

TEST(DirectUpdateChecker, TheModelHandsTheCheckerItsOwnVersion) {
    // Checked where the model makes its checker (see the model's start-up test); here only that
    // a version given in the settings is the one compared against.
    FeedServer server;
    server.setFeed(feedWith(item("1.5", "https://example.com/a.dmg")));
    DirectUpdateChecker checker(settingsFor(server.url(), "1.5"));
    runCheck(checker);
    // The feed offers exactly the version from the settings. The status names 1.5 as the running
    // version, so that value was compared and not the build's own.
    EXPECT_EQ(checker.status(), DirectUpdateStatus::upToDate("1.5"));
}

}  // namespace
}  // namespace tonlark
