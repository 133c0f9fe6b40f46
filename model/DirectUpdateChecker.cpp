#include "model/DirectUpdateChecker.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>
#include <algorithm>
#include <utility>

#include "core/VersionComparison.h"
#include "library/Observable.h"
#include "model/BuildVersion.h"
#include "private/UpdateFeedAddress.inc"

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
    return DirectUpdateChecker::builtInFeedAddress();
}

// The download address is opened in the browser, so only a plain web address on a host will do.
std::optional<QUrl> downloadAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
    return url;
}

// The length of the part of a feed whose structure stays within the bounds: up to the start of
// the first element with too many attributes or too deep, else the whole feed. The XML reader
// checks every attribute of an element against the others, so an element with tens of thousands
// of them would take minutes; this scan costs one pass. Attribute values are quoted in XML, so
// every '=' outside quotes inside a tag names one attribute. Comments, CDATA sections,
// processing instructions and declarations are stepped over.
qsizetype boundedLength(const QByteArray& feed) {
    const qsizetype size = feed.size();
    const char* data = feed.constData();
    const auto skipPast = [&](qsizetype from, const char* end) {
        const qsizetype found = feed.indexOf(end, from);
        return found < 0 ? size : found + qsizetype(qstrlen(end));
    };
    int depth = 0;
    qsizetype i = 0;
    while (i < size) {
        if (data[i] != '<') {
            ++i;
            continue;
        }
        const QByteArrayView rest(data + i, size - i);
        if (rest.startsWith("<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (rest.startsWith("<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (rest.startsWith("<?")) {
            i = skipPast(i + 2, "?>");
        } else if (rest.startsWith("<!")) {
            // A declaration, with an internal subset in brackets and quoted literals.
            qsizetype j = i + 2;
            int brackets = 0;
            char quote = 0;
            for (; j < size; ++j) {
                const char c = data[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++brackets;
                } else if (c == ']') {
                    --brackets;
                } else if (c == '>' && brackets <= 0) {
                    break;
                }
            }
            i = j + 1;
        } else if (rest.startsWith("</")) {
            depth = std::max(0, depth - 1);
            i = skipPast(i + 2, ">");
        } else {
            const qsizetype start = i;
            int attributes = 0;
            char quote = 0;
            qsizetype j = i + 1;
            for (; j < size; ++j) {
                const char c = data[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    if (++attributes > DirectUpdateChecker::maximumAttributes) return start;
                } else if (c == '>') {
                    break;
                }
            }
            if (j < size && data[j - 1] != '/' && ++depth > DirectUpdateChecker::maximumDepth) return start;
            i = j + 1;
        }
    }
    return size;
}

DirectUpdateChecker::Reading readFeed(const QByteArray& whole) {
    DirectUpdateChecker::Reading reading;
    if (whole.trimmed().isEmpty()) return reading;  // nothing offered
    const qsizetype bounded = boundedLength(whole);
    const QByteArray feed = bounded < whole.size() ? whole.left(bounded) : whole;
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
    reading.readable = !xml.hasError() && bounded == whole.size();
    return reading;
}

// How a reply that ended with an error failed: the transfer itself broke (no connection, a
// timeout, cancelled, a refused redirect, a broken secure channel), or the server's answer
// cannot serve as the feed (an error status, a body that cannot be decoded).
enum class ReplyFailure { none, transfer, answer };

ReplyFailure replyFailure(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::NoError:
            return ReplyFailure::none;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::InsecureRedirectError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::UnknownProxyError:
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError:
            return ReplyFailure::transfer;
        case QNetworkReply::ContentAccessDenied:
        case QNetworkReply::ContentOperationNotPermittedError:
        case QNetworkReply::ContentNotFoundError:
        case QNetworkReply::AuthenticationRequiredError:
        case QNetworkReply::ContentReSendError:
        case QNetworkReply::ContentConflictError:
        case QNetworkReply::ContentGoneError:
        case QNetworkReply::UnknownContentError:
        case QNetworkReply::ProtocolFailure:
        case QNetworkReply::InternalServerError:
        case QNetworkReply::OperationNotImplementedError:
        case QNetworkReply::ServiceUnavailableError:
        case QNetworkReply::UnknownServerError:
            return ReplyFailure::answer;
    }
    return ReplyFailure::answer;  // a kind this list does not know yet still fails the check
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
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
    return QString::fromStdString(buildVersion());
}

QString DirectUpdateChecker::builtInFeedAddress() { return QString::fromUtf8(TONLARK_UPDATE_FEED_ADDRESS); }

bool DirectUpdateChecker::isUsableFeedAddress(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

void DirectUpdateChecker::check() {
    if (reply_) return;  // one check at a time
    const QUrl url(feedAddress_, QUrl::StrictMode);
    if (feedAddress_.isEmpty() || !isUsableFeedAddress(url)) {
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
    // Every address a redirect leads to must pass the rule the first one passed: the check ends
    // as soon as one does not, before anything from there is read.
    connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& target) {
        if (!reply_) return;
        const QUrl resolved = reply_->url().resolved(target);
        if (!isUsableFeedAddress(resolved)) {
            abortCheck(QStringLiteral("refused a redirect to %1").arg(resolved.toDisplayString()));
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

    const ReplyFailure failure =
        abortReason_.isEmpty() ? replyFailure(reply->error()) : ReplyFailure::transfer;
    if (failure != ReplyFailure::none) {
        QString description = abortReason_;
        if (description.isEmpty()) {
            // Only the request's own timeout cancels a transfer that this checker did not abort.
            description = reply->error() == QNetworkReply::OperationCanceledError
                              ? QStringLiteral("the request timed out after %1 ms without data")
                                    .arg(settings_.requestTimeout.count())
                              : reply->errorString();
        }
        qCDebug(updatesLog, "Update check failed: %s", qUtf8Printable(description));
        setStatus(DirectUpdateStatus::failed(failure == ReplyFailure::transfer ? requestFailedText
                                                                               : unavailableText));
        return;
    }
    const QVariant statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = statusCode.toInt();
    if (!statusCode.isValid() || code < 200 || code > 299) {
        setStatus(DirectUpdateStatus::failed(unavailableText));
        return;
    }

    const QString running = runningVersion();
    const Reading reading = readFeed(body);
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

DirectUpdateChecker::Reading DirectUpdateChecker::read(const QByteArray& feed) { return readFeed(feed); }

void DirectUpdateChecker::setStatus(DirectUpdateStatus status) {
    assignAndNotify(*this, status_, std::move(status), &DirectUpdateChecker::statusUpdated);
}

}  // namespace tonlark
