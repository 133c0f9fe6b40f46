#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "model/DirectUpdateStatus.h"

namespace tonlark {

class AppModel;
class DirectUpdateChecker;

// What the update-check row shows for the model's update checker: one line of status and one
// button (check, or download once a newer version is known). It keeps no state of its own and
// follows the checker's status as it is published. Not final: the QML engine derives from it.
class UpdateCheck : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    // The status line in the accent colour (up to date, or a newer version).
    Q_PROPERTY(bool accent READ accent NOTIFY statusChanged)
    // The status line at medium weight (a newer version).
    Q_PROPERTY(bool emphasized READ emphasized NOTIFY statusChanged)
    // The button downloads (a newer version is known) instead of checking.
    Q_PROPERTY(bool downloadAvailable READ downloadAvailable NOTIFY statusChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY statusChanged)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY statusChanged)

public:
    explicit UpdateCheck(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);

    // The texts of a status; `feedHost` is the configured feed's host (empty when none).
    static QString statusTextFor(const DirectUpdateStatus& status, const QString& feedHost);
    static QString buttonTitleFor(const DirectUpdateStatus& status);

    QString statusText() const;
    bool accent() const;
    bool emphasized() const;
    bool downloadAvailable() const;
    bool checking() const;
    QString buttonTitle() const;

    // Opens the newer version's download while one is known; otherwise starts a check, unless one
    // runs already.
    Q_INVOKABLE void press();

    // Opens an address in the user's browser (QDesktopServices by default).
    std::function<void(const QUrl&)> openAddress;

signals:
    void modelChanged();
    void statusChanged();

private:
    DirectUpdateChecker* checker() const;
    DirectUpdateStatus status() const;

    QPointer<AppModel> model_;
};

}  // namespace tonlark
