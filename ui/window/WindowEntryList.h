#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QtQml/qqmlregistration.h>
#include <QString>
#include <vector>

namespace tonlark {

// A list of (key, name) entries for a Repeater, kept in step with a new list by moving,
// inserting and removing entries rather than resetting, so that each delegate stays with its key
// (a collapsed group stays collapsed, a row keeps its hover and a drag in progress).
// Roles: "key" and "name". Main thread only. Not final: QML's registration of the type derives
// from it.
class WindowEntryList : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Entry {
        QString key;
        QString name;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    enum Role { KeyRole = Qt::UserRole + 1, NameRole };

    explicit WindowEntryList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(entries_.size()); }
    const std::vector<Entry>& entries() const { return entries_; }
    // Makes the list equal to `entries` (keys unique) with the fewest structural changes.
    void update(const std::vector<Entry>& entries);

signals:
    void countChanged();

private:
    std::vector<Entry> entries_;
};

}  // namespace tonlark
