#include "model/DirectUpdateChecker.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>
#include <utility>

#include "core/VersionComparison.h"
#include "library/Observable.h"

namespace tonlark {

namespace {

Q_LOGGING_CATEGORY(updatesLog, "updates")

const QString notConfiguredText = QStringLiteral("Update feed URL is not configured.");
const QString requestFailedText = QStringLiteral("Could not check for updates.");
const QString unavailableText = QStringLiteral("Update feed unavailable.");

// Reads before each handover to the main thread are bounded too, not just the whole feed.
constexpr qint64 readBufferSize = 64 * 1024;

QString tooLargeText(qint64 limit) { return QStringLiteral("the feed is larger than %1 bytes").arg(limit); }

QString resolveFeedAddress(const std::optional<QString>& configured) {
    if (configured) return *configured;
    const QString fromEnvironment = qEnvironmentVariable(DirectUpdateChecker::feedEnvironmentVariable);
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QString::fromLatin1(DirectUpdateChecker::defaultFeedAddress);
}

// The download address is opened in the browser, so only a plain web address on a host will do.
std::optional<QUrl> downloadAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
    return url;
}

struct FeedReading {
    std::optional<DirectUpdateChecker::Enclosure> enclosure;
    bool readable = true;  // the document was read to its end without an error
};

FeedReading readFeed(const QByteArray& feed) {
    FeedReading reading;
    if (feed.trimmed().isEmpty()) return reading;  // nothing offered
    QXmlStreamReader xml(feed);
    // Prefixes such as "sparkle:" are matched as written, declared or not.
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.qualifiedName() != QLatin1String("enclosure")) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        QStringView version = attributes.value(QLatin1String("sparkle:shortVersionString"));
        if (!attributes.hasAttribute(QLatin1String("sparkle:shortVersionString"))) {
            if (!attributes.hasAttribute(QLatin1String("shortVersionString"))) continue;
            version = attributes.value(QLatin1String("shortVersionString"));
        }
        if (!attributes.hasAttribute(QLatin1String("url"))) continue;
        const std::optional<QUrl> url = downloadAddress(attributes.value(QLatin1String("url")).toString());
        if (!url) continue;
        reading.enclosure = DirectUpdateChecker::Enclosure{version.toString(), *url};
        return reading;
    }
    reading.readable = !xml.hasError();
    return reading;
}

// Whether the transfer itself broke (no connection, timeout, cut short, cancelled, a redirect
// refused), as opposed to a server that answered with an error status.
bool transferFailed(const QNetworkReply& reply, bool answered) {
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError) return false;
    if (!answered) return true;
    return error < QNetworkReply::ContentAccessDenied ||
           (error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure);
}

}  // namespace

DirectUpdateChecker::DirectUpdateChecker(QObject* parent) : DirectUpdateChecker(Settings{}, parent) {}

DirectUpdateChecker::DirectUpdateChecker(Settings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      feedAddress_(resolveFeedAddress(settings_.feedAddress)),
      network_(new QNetworkAccessManager(this)) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        abortCheck(QStringLiteral("the check took longer than %1 ms").arg(settings_.checkDeadline.count()));
    });
}

DirectUpdateChecker::~DirectUpdateChecker() {
    if (reply_) {
        disconnect(reply_, nullptr, this, nullptr);
        reply_->abort();
    }
}

QString DirectUpdateChecker::runningVersion() const {
    if (settings_.runningVersion) return *settings_.runningVersion;
    const QString declared = QCoreApplication::applicationVersion();
    return declared.isEmpty() ? QString::fromLatin1(fallbackVersion) : declared;
}

void DirectUpdateChecker::check() {
    if (reply_) return;  // one check at a time
    const QUrl url(feedAddress_, QUrl::StrictMode);
    if (feedAddress_.isEmpty() || !url.isValid() || url.isRelative()) {
        setStatus(DirectUpdateStatus::failed(notConfiguredText));
        return;
    }
    setStatus(DirectUpdateStatus::checking());

    // Nothing of a check outlives it: no cache, and no cookies or credentials are kept or sent.
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(settings_.requestTimeout.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);

    body_.clear();
    abortReason_.clear();
    reply_ = network_->get(request);
    reply_->setReadBufferSize(readBufferSize);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        if (!reply_) return;
        bool known = false;
        const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > settings_.feedSizeLimit) {
            abortCheck(QStringLiteral("the feed announces %1 bytes, more than %2")
                           .arg(length)
                           .arg(settings_.feedSizeLimit));
        }
    });
    connect(reply_, &QNetworkReply::readyRead, this, &DirectUpdateChecker::readAvailable);
    connect(reply_, &QNetworkReply::finished, this, &DirectUpdateChecker::finishCheck);
    deadline_.start(settings_.checkDeadline);
}

void DirectUpdateChecker::readAvailable() {
    if (!reply_ || !abortReason_.isEmpty()) return;
    body_.append(reply_->readAll());
    if (body_.size() > settings_.feedSizeLimit) {
        abortCheck(tooLargeText(settings_.feedSizeLimit));
    }
}

void DirectUpdateChecker::abortCheck(const QString& reason) {
    if (!reply_ || !abortReason_.isEmpty()) return;
    abortReason_ = reason;
    reply_->abort();  // finishes the check
}

void DirectUpdateChecker::finishCheck() {
    QNetworkReply* reply = reply_.data();
    if (!reply) return;
    reply_.clear();
    deadline_.stop();
    reply->deleteLater();
    if (abortReason_.isEmpty() && reply->isOpen()) {
        body_.append(reply->readAll());
        if (body_.size() > settings_.feedSizeLimit) {
            abortReason_ = tooLargeText(settings_.feedSizeLimit);
        }
    }
    const QByteArray body = std::exchange(body_, {});

    const QVariant statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool answered = statusCode.isValid();
    if (!abortReason_.isEmpty() || transferFailed(*reply, answered)) {
        QString description = abortReason_;
        if (description.isEmpty()) {
            // Only the request's own timeout cancels a transfer that this checker did not abort.
            description = reply->error() == QNetworkReply::OperationCanceledError
                              ? QStringLiteral("the request timed out after %1 ms without data")
                                    .arg(settings_.requestTimeout.count())
                              : reply->errorString();
        }
        qCDebug(updatesLog, "Update check failed: %s", qUtf8Printable(description));
        setStatus(DirectUpdateStatus::failed(requestFailedText));
        return;
    }
    const int code = statusCode.toInt();
    if (!answered || code < 200 || code > 299) {
        setStatus(DirectUpdateStatus::failed(unavailableText));
        return;
    }

    const QString running = runningVersion();
    const FeedReading reading = readFeed(body);
    if (!reading.enclosure) {
        // A feed that offers nothing means there is nothing newer; one that cannot be read says
        // nothing either way.
        setStatus(reading.readable ? DirectUpdateStatus::upToDate(running)
                                   : DirectUpdateStatus::failed(unavailableText));
        return;
    }
    if (isNewerVersion(reading.enclosure->version.toStdString(), running.toStdString())) {
        setStatus(
            DirectUpdateStatus::updateAvailable(reading.enclosure->version, reading.enclosure->downloadURL));
    } else {
        setStatus(DirectUpdateStatus::upToDate(running));
    }
}

std::optional<DirectUpdateChecker::Enclosure> DirectUpdateChecker::parse(const QByteArray& feed) {
    return readFeed(feed).enclosure;
}

void DirectUpdateChecker::setStatus(DirectUpdateStatus status) {
    assignAndNotify(*this, status_, std::move(status), &DirectUpdateChecker::statusUpdated);
}

}  // namespace tonlark
