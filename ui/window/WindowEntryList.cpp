/*
 * Holds a flat list of entries and edits it in place to match a wanted list, announcing each step
 * to attached views. `update` first removes vanished keys, then walks the wanted order from the
 * front, so positions before the current one are already final. For example, A, B, C updated to C,
 * A, D removes B, moves C to the front, keeps A and inserts D; the count stays 3, so
 * `countChanged` is not emitted.
 */
#include "ui/window/WindowEntryList.h"

#include <algorithm>
#include <set>

namespace tonlark {

WindowEntryList::WindowEntryList(QObject* parent) : QAbstractListModel(parent) {}

int WindowEntryList::rowCount(const QModelIndex& parent) const {
    // Entries have no children, so a valid parent reports zero rows.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant WindowEntryList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const Entry& e = entries_[static_cast<std::size_t>(index.row())];
    if (role == KeyRole) return e.key;
    if (role == NameRole) return e.name;
    return {};
}

QHash<int, QByteArray> WindowEntryList::roleNames() const { return {{KeyRole, "key"}, {NameRole, "name"}}; }

void WindowEntryList::update(const std::vector<Entry>& wanted) {
    if (wanted == entries_) return;
    const int before = count();
    std::set<QString> keep;
    for (const Entry& e : wanted) keep.insert(e.key);
    // Entries whose key is gone leave first, from the end.
    for (int i = count() - 1; i >= 0; --i) {
        // Erasing backwards leaves the indexes still to be visited unchanged.
        if (!keep.contains(entries_[static_cast<std::size_t>(i)].key)) {
            beginRemoveRows({}, i, i);
            entries_.erase(entries_.begin() + i);
            endRemoveRows();
        }
    }
    // Then each position takes its wanted entry: moved from later on, or inserted.
    for (int i = 0; i < static_cast<int>(wanted.size()); ++i) {
        const Entry& w = wanted[static_cast<std::size_t>(i)];
        // A matching key keeps its row, and a changed name is sent as a data change for `NameRole`
        // alone.
        if (i < count() && entries_[static_cast<std::size_t>(i)].key == w.key) {
            if (entries_[static_cast<std::size_t>(i)].name != w.name) {
                entries_[static_cast<std::size_t>(i)].name = w.name;
                emit dataChanged(index(i), index(i), {NameRole});
            }
            continue;
        }
        // Earlier positions are settled, so the search starts at `i`; a match therefore lies after
        // `i`, making this always an upward move with `i` as a valid destination.
        const auto found = std::find_if(entries_.begin() + i, entries_.end(),
                                        [&](const Entry& e) { return e.key == w.key; });
        if (found != entries_.end()) {
            const int from = static_cast<int>(found - entries_.begin());
            beginMoveRows({}, from, from, {}, i);
            // Copied first because `erase` invalidates `found`.
            Entry moved = *found;
            entries_.erase(found);
            entries_.insert(entries_.begin() + i, moved);
            endMoveRows();
            if (entries_[static_cast<std::size_t>(i)].name != w.name) {
                entries_[static_cast<std::size_t>(i)].name = w.name;
                emit dataChanged(index(i), index(i), {NameRole});
            }
        } else {
            beginInsertRows({}, i, i);
            entries_.insert(entries_.begin() + i, w);
            endInsertRows();
        }
    }
    if (count() != before) emit countChanged();
}

}  // namespace tonlark
