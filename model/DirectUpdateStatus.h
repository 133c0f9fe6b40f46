#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace tonlark {

// The outcome of the manual update check, as the update row shows it. Each case carries only
// its own values; the others stay empty, so two statuses are equal exactly when their cases
// and their values are.
class DirectUpdateStatus final {
    Q_GADGET
    Q_PROPERTY(Kind kind READ kind)
    Q_PROPERTY(QString currentVersion READ currentVersion)
    Q_PROPERTY(QString version READ version)
    Q_PROPERTY(QUrl downloadURL READ downloadURL)
    Q_PROPERTY(QString message READ message)

public:
    enum class Kind {
        upToDate,         // currentVersion: the feed offers nothing newer than the running version
        updateAvailable,  // version, downloadURL: the feed offers a newer version
        failed,           // message: the check failed
        idle,             // no check has run yet
        checking,         // a check is running
    };
    Q_ENUM(Kind)

    // Idle.
    DirectUpdateStatus() = default;

    static DirectUpdateStatus upToDate(QString currentVersion);
    static DirectUpdateStatus updateAvailable(QString version, QUrl downloadURL);
    static DirectUpdateStatus failed(QString message);
    static DirectUpdateStatus idle() { return {}; }
    static DirectUpdateStatus checking();

    Kind kind() const { return kind_; }
    const QString& currentVersion() const { return currentVersion_; }
    const QString& version() const { return version_; }
    const QUrl& downloadURL() const { return downloadURL_; }
    const QString& message() const { return message_; }

    friend bool operator==(const DirectUpdateStatus&, const DirectUpdateStatus&) = default;

private:
    Kind kind_ = Kind::idle;
    QString currentVersion_;
    QString version_;
    QUrl downloadURL_;
    QString message_;
};

}  // namespace tonlark
