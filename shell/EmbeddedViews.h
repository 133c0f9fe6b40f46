#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tonlark {

// The views of the screen modules above the shell that the shell's own screens show (and that
// a screen module shows of one above it): the scene picker in the panel, the settings pages in
// the settings window, the mixer's content in the mixer window, ... A module provides each of
// its views by name when it is installed; `EmbeddedView` (Tonlark.Shell) shows the view of a
// name, or nothing while no module provides it. Main thread only.
class EmbeddedViews final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Counts the changes of the table, so that bindings reading `url` follow it.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    // The one table of the process.
    static EmbeddedViews& shared();
    static EmbeddedViews* create(QQmlEngine*, QJSEngine*);

    // Makes `url` (a QML file, usually "qrc:/qt/qml/Tonlark/<Module>/<View>.qml") the view of `name`.
    void provide(const QString& name, const QUrl& url);
    // The view of `name`; empty while none is provided.
    Q_INVOKABLE QUrl url(const QString& name) const;
    int revision() const { return revision_; }

signals:
    void revisionChanged();

private:
    EmbeddedViews() = default;

    QHash<QString, QUrl> views_;
    int revision_ = 0;
};

}  // namespace tonlark
