/*
 * Turns the status of the model's DirectUpdateChecker into the text, flags and button title of one
 * settings row, and a press of the button into a check or a download. The getters fetch the status
 * afresh through checker() and status(), so there is no copy to keep in step. A new status arrives
 * as statusUpdated, is passed on as statusChanged, and makes QML read the getters again.
 */
#include "ui/settings/UpdateCheck.h"

#include <QDesktopServices>

#include "model/AppModel.h"
#include "model/DirectUpdateChecker.h"

namespace tonlark {

using Kind = DirectUpdateStatus::Kind;

UpdateCheck::UpdateCheck(QObject* parent)
    : QObject(parent), openAddress([](const QUrl& url) { QDesktopServices::openUrl(url); }) {}

QObject* UpdateCheck::modelObject() const { return model_; }

void UpdateCheck::setModelObject(QObject* model) {
    auto* typed = qobject_cast<AppModel*>(model);
    if (typed == model_) return;
    // Has to run before model_ is replaced, since checker() goes through model_; afterwards the
    // old checker would be out of reach and its signals would still arrive here.
    if (DirectUpdateChecker* old = checker()) disconnect(old, nullptr, this, nullptr);
    model_ = typed;
    if (DirectUpdateChecker* current = checker()) {
        connect(current, &DirectUpdateChecker::statusUpdated, this, &UpdateCheck::statusChanged);
    }
    emit modelChanged();
    // The new model's status can differ from the old one's without its checker publishing
    // anything, so the row is told to read again.
    emit statusChanged();
}

DirectUpdateChecker* UpdateCheck::checker() const { return model_ ? model_->directUpdates() : nullptr; }

DirectUpdateStatus UpdateCheck::status() const {
    const DirectUpdateChecker* current = checker();
    return current ? current->status() : DirectUpdateStatus::idle();
}

QString UpdateCheck::statusTextFor(const DirectUpdateStatus& status, const QString& feedHost) {
    switch (status.kind()) {
        case Kind::idle:
            return feedHost.isEmpty() ? tr("Direct download build · no update feed configured")
                                      : tr("Direct download build · updates via %1").arg(feedHost);
        case Kind::checking:
            return tr("Checking for updates…");
        case Kind::upToDate:
            return tr("Tonlark %1 is up to date.").arg(status.currentVersion());
        case Kind::updateAvailable:
            return tr("Tonlark %1 is available.").arg(status.version());
        case Kind::failed:
            return status.message();  // the checker's own text, shown as it is
    }
    return {};
}

QString UpdateCheck::buttonTitleFor(const DirectUpdateStatus& status) {
    switch (status.kind()) {
        case Kind::updateAvailable:
            return tr("Download update");
        case Kind::checking:
            return tr("Checking…");
        // Covers idle, up to date and failed, so a failed check can be started again.
        default:
            return tr("Check for updates");
    }
}

QString UpdateCheck::statusText() const {
    const DirectUpdateChecker* current = checker();
    const QString host = current ? QUrl(current->feedAddress()).host() : QString();
    return statusTextFor(status(), host);
}

bool UpdateCheck::accent() const {
    const Kind kind = status().kind();
    return kind == Kind::upToDate || kind == Kind::updateAvailable;
}

bool UpdateCheck::emphasized() const { return status().kind() == Kind::updateAvailable; }

bool UpdateCheck::downloadAvailable() const { return status().kind() == Kind::updateAvailable; }

bool UpdateCheck::checking() const { return status().kind() == Kind::checking; }

QString UpdateCheck::buttonTitle() const { return buttonTitleFor(status()); }

void UpdateCheck::press() {
    DirectUpdateChecker* current = checker();
    if (!current) return;
    // One status serves the whole press, so the kind and the address belong together.
    const DirectUpdateStatus now = current->status();
    if (now.kind() == Kind::updateAvailable) {
        // Only the secure addresses the checker accepted from its feed are handed on.
        const QUrl& url = now.downloadURL();
        // QUrl keeps the scheme in lower case, so an exact comparison is enough. An address that
        // fails the test is dropped and no check starts in its place. openAddress can be replaced
        // from outside, and calling an empty std::function would throw.
        if (url.isValid() && url.scheme() == QLatin1String("https") && openAddress) openAddress(url);
        return;
    }
    if (now.kind() == Kind::checking) return;
    current->check();
}

}  // namespace tonlark
