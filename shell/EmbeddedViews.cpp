/*
 * Keeps one table from view names to QML addresses, filled through provide and read through url. A
 * changed entry raises the revision and signals it, while providing the same address again does
 * neither.
 */
#include "shell/EmbeddedViews.h"

#include <QQmlEngine>

namespace tonlark {

EmbeddedViews& EmbeddedViews::shared() {
    static EmbeddedViews* table = new EmbeddedViews;  // lives as long as the process
    return *table;
}

EmbeddedViews* EmbeddedViews::create(QQmlEngine*, QJSEngine*) {
    EmbeddedViews* table = &shared();
    // Otherwise the QML engine could take ownership and delete the shared table.
    QQmlEngine::setObjectOwnership(table, QQmlEngine::CppOwnership);
    return table;
}

void EmbeddedViews::provide(const QString& name, const QUrl& url) {
    auto found = views_.find(name);
    if (found != views_.end() && *found == url) return;
    views_.insert(name, url);
    ++revision_;
    emit revisionChanged();
}

QUrl EmbeddedViews::url(const QString& name) const { return views_.value(name); }

}  // namespace tonlark
