#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <optional>

#include "model/DirectUpdateStatus.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace tonlark {

// The manual update check: on request, downloads the appcast feed, reads its first usable
// enclosure and compares that version with the running one. It never checks by itself, downloads
// nothing else and installs nothing; an available update is published with its download address
// for the browser. Main thread only; the request runs on the network stack's own threads and its
// result is handled on the main thread's event loop. `status` notifies through statusUpdated(),
// only when it changes (see library/Observable.h).
class DirectUpdateChecker final : public QObject {
    Q_OBJECT
    Q_PROPERTY(tonlark::DirectUpdateStatus status READ status NOTIFY statusUpdated)

public:
    // The environment variable that overrides the feed address the build names.
    static constexpr const char* feedEnvironmentVariable = "TONLARK_UPDATE_FEED";
    // Bounds of a feed's structure: a feed past them is read only up to the first element that
    // breaks them, as if it ended there.
    static constexpr int maximumAttributes = 64;  // per element
    static constexpr int maximumDepth = 64;       // of nested elements

    struct Settings {
        // The feed address; none: TONLARK_UPDATE_FEED when set and not empty, else the address
        // the build names (CMake setting TONLARK_UPDATE_FEED_URL), else none is configured. Only
        // https addresses are used, and http ones only on this machine's loopback address; so are
        // the addresses redirects lead to, or the check fails.
        std::optional<QString> feedAddress;
        // The running version; none: the version of this build.
        std::optional<QString> runningVersion;
        // The request fails when no data moves for this long.
        std::chrono::milliseconds requestTimeout{10'000};
        // The whole check fails when it takes longer than this, however slowly data keeps coming.
        std::chrono::milliseconds checkDeadline{60'000};
        // The largest feed read; a larger one fails the check.
        qint64 feedSizeLimit = 4 * 1024 * 1024;
    };

    // A release offered by the feed.
    struct Enclosure {
        QString version;
        QUrl downloadURL;
        friend bool operator==(const Enclosure&, const Enclosure&) = default;
    };

    explicit DirectUpdateChecker(QObject* parent = nullptr);
    explicit DirectUpdateChecker(Settings settings, QObject* parent = nullptr);
    ~DirectUpdateChecker() override;

    const DirectUpdateStatus& status() const { return status_; }
    // The feed address in use (empty when none is configured).
    const QString& feedAddress() const { return feedAddress_; }
    // The feed address this build names (empty when none).
    static QString builtInFeedAddress();
    // Whether a check may request this address: https, or http to a loopback host.
    static bool isUsableFeedAddress(const QUrl& url);
    QString runningVersion() const;

    // Starts one check; the outcome arrives in `status`. A call while a check runs is ignored.
    Q_INVOKABLE void check();

    // The first usable enclosure of an appcast document: the first `enclosure` element with a
    // version ("sparkle:shortVersionString", else "shortVersionString") and an absolute https
    // "url". A document that breaks off still yields what came before the break, and so does one
    // whose structure goes past the bounds above. Safe on any input; linear in its size.
    static std::optional<Enclosure> parse(const QByteArray& feed);

    // What a reading of a feed found, and whether the document was whole and well-formed.
    struct Reading {
        std::optional<Enclosure> enclosure;
        bool readable = true;
    };
    static Reading read(const QByteArray& feed);

signals:
    void statusUpdated();

private:
    void setStatus(DirectUpdateStatus status);
    void readAvailable();
    void abortCheck(const QString& reason);
    void finishCheck();

    Settings settings_;
    QString feedAddress_;
    DirectUpdateStatus status_;
    QNetworkAccessManager* network_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    QString abortReason_;
    QTimer deadline_;
};

}  // namespace tonlark
