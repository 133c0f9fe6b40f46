#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "core/RecentAudioHistory.h"

namespace tonlark {

class AudioHistory;

// The history page's list: the entries of an AudioHistory that match the filter text, in the
// model's order (newest sound first), with each entry's age. The page's switch and its clear
// button act on the history through it. Not final: the QML engine derives from it.
class AudioHistoryList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* history READ historyObject WRITE setHistoryObject NOTIFY historyChanged)
    // The filter as typed; the list uses it trimmed.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // How many entries the filter lets through.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Whether the history holds any entry at all, filtered or not.
    Q_PROPERTY(bool hasEntries READ hasEntries NOTIFY entriesChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, DetailRole, AgeRole, WhenRole };

    explicit AudioHistoryList(QObject* parent = nullptr);

    QObject* historyObject() const;
    void setHistoryObject(QObject* history);
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    int count() const { return static_cast<int>(shown_.size()); }
    bool hasEntries() const;
    bool enabled() const;

    // Whether the entry's name, or else its detail, holds `filter` (already trimmed and not
    // empty), ignoring letter case but not accents; composed and decomposed letters match.
    static bool matches(const RecentAudioEvent& event, const QString& filter);
    // "<age> ago" for a sound `seconds` back, in whole seconds, minutes, hours or days.
    static QString ageText(double seconds);

    Q_INVOKABLE void setEnabled(bool enabled);
    Q_INVOKABLE void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void historyChanged();
    void searchTextChanged();
    void countChanged();
    void entriesChanged();
    void enabledChanged();

private:
    void rebuild();

    QPointer<AudioHistory> history_;
    QString searchText_;
    std::vector<RecentAudioEvent> shown_;
    // The ages move on while the page is shown.
    QTimer ageTimer_;
};

}  // namespace tonlark
