#pragma once

// The panel's application lists over the running model: the lists of rows the sections and the
// compact mixer show, the quick-mix buttons, the attenuation notice and the latest-sound line.
//
// The lists are item models whose entries keep their identity: an entry is inserted, moved or
// removed when its row comes, moves or goes, and never rebuilt when a value changes, so each
// row's view lives as long as its row and updates through the row's own properties.

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/AppModel.h"
#include "model/SourceRow.h"

namespace tonlark {

class AppModel;
class ScheduledWork;


// A list model whose elements keep their identity across updates.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Makes `items` equal to `next` through removals, moves and insertions, so that an element
    // that stays keeps its place (and its view); `same` tells whether two elements are one entry.
    template <class T, class Same>
    void edit(std::vector<T>& items, const std::vector<T>& next, Same same) {
        // Removals, from the end so that the indices stay valid.
        for (int i = int(items.size()) - 1; i >= 0; --i) {
            bool kept = false;
            for (const T& n : next) kept = kept || same(items[std::size_t(i)], n);
            if (kept) continue;
            beginRemoveRows(QModelIndex(), i, i);
            items.erase(items.begin() + i);
            endRemoveRows();
        }
        for (int i = 0; i < int(next.size()); ++i) {
            if (i < int(items.size()) && same(items[std::size_t(i)], next[std::size_t(i)])) continue;
            int found = -1;
            for (int j = i + 1; j < int(items.size()) && found < 0; ++j) {
                if (same(items[std::size_t(j)], next[std::size_t(i)])) found = j;
            }
            if (found >= 0) {
                beginMoveRows(QModelIndex(), found, found, QModelIndex(), i);
                T moved = items[std::size_t(found)];
                items.erase(items.begin() + found);
                items.insert(items.begin() + i, moved);
                endMoveRows();
            } else {
                beginInsertRows(QModelIndex(), i, i);
                items.insert(items.begin() + i, next[std::size_t(i)]);
                endInsertRows();
            }
        }
    }
};

// One of the model's row lists (playing, recent or waiting), without the pinned applications
// unless told otherwise. Roles: row (the SourceRow), rowID, name, lastSound (seconds since 1970
// or null; kept current only with `tracksLastSound`).
// Not final: the QML engine derives from the types it creates.
class SourceRowList : public tonlark::KeyedListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(int list READ list WRITE setList NOTIFY listChanged)
    Q_PROPERTY(bool excludesPinned READ excludesPinned WRITE setExcludesPinned NOTIFY excludesPinnedChanged)
    Q_PROPERTY(bool tracksLastSound READ tracksLastSound WRITE setTracksLastSound NOTIFY tracksLastSoundChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum List { Playing, Recent, Waiting };
    Q_ENUM(List)
    enum Role { RowRole = Qt::UserRole + 1, RowIDRole, NameRole, LastSoundRole };

    explicit SourceRowList(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    int list() const { return list_; }
    void setList(int list);
    bool excludesPinned() const { return excludesPinned_; }
    void setExcludesPinned(bool excludes);
    bool tracksLastSound() const { return tracksLastSound_; }
    void setTracksLastSound(bool tracks);
    int count() const { return int(rows_.size()); }

    // The rows listed now, in order.
    const std::vector<SourceRow*>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void modelChanged();
    void listChanged();
    void excludesPinnedChanged();
    void tracksLastSoundChanged();
    void countChanged();

private:
    void refresh();
    void watchLastSound();

    QPointer<AppModel> model_;
    int list_ = Playing;
    bool excludesPinned_ = true;
    bool tracksLastSound_ = false;
    std::vector<SourceRow*> rows_;
};

// A list of applications by id and name: the pinned applications, or the compact mixer's list.
// Roles: appID, name, expanded (the compact mixer's open row).
class AppEntryList : public tonlark::KeyedListModel {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Entry {
        std::string id;
        std::string name;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    enum Role { AppIDRole = Qt::UserRole + 1, NameRole, ExpandedRole };

    explicit AppEntryList(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    int count() const { return int(entries_.size()); }
    const std::vector<Entry>& entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void modelChanged();
    void countChanged();

protected:
    // The entries to show now, worked out from the model.
    virtual void refresh() = 0;
    // Makes the list equal to `next`, keeping the entries of the same id (a changed name is an
    // update of the entry, not a new one).
    void apply(const std::vector<Entry>& next);
    virtual bool expanded(const std::string&) const { return false; }

    QPointer<AppModel> model_;
    std::vector<Entry> entries_;
};

// The pinned applications, in the order of the model's application list.
class PinnedAppList : public tonlark::AppEntryList {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PinnedAppList(QObject* parent = nullptr) : AppEntryList(parent) {}

protected:
    void refresh() override;
};

// The compact mixer's list: pinned applications first, then every other source, in an order
// that stays put while the list lives (later arrivals are added at the end). A process-run
// entry ("pid:") is forgotten once its source is gone; named applications stay. One entry at a
// time is expanded.
class CompactMixerList : public tonlark::AppEntryList {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString expandedID READ expandedID NOTIFY expandedIDChanged)

public:
    explicit CompactMixerList(QObject* parent = nullptr) : AppEntryList(parent) {}

    QString expandedID() const { return QString::fromStdString(expandedID_.value_or(std::string())); }
    // Opens the entry, closing any other; closes it when it is the open one.
    Q_INVOKABLE void toggleExpanded(const QString& id);
    // The scroll view's height for the card's measured height.
    Q_INVOKABLE static double listHeight(double contentHeight);

    // The list as the model gives it now: pinned first, then playing, recent, waiting.
    static std::vector<Entry> currentApps(const AppModel& model);
    // The stable order after `current`: `ordered` keeps its entries (names included) and
    // gains the new ones at its end, minus the "pid:" entries no longer in `current`.
    static std::vector<Entry> merged(const std::vector<Entry>& ordered, const std::vector<Entry>& current);

signals:
    void expandedIDChanged();

protected:
    void refresh() override;
    bool expanded(const std::string& id) const override { return expandedID_ == id; }

private:
    std::optional<std::string> expandedID_;
    std::vector<Entry> lastCurrent_;
    bool merged_ = false;
};

// The panel's standard list around the rows: the first-use hint and the empty state.
class AudioSectionsState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY changed)
    // The first-use hint, or empty when none is due.
    Q_PROPERTY(QString hintText READ hintText NOTIFY changed)
    // The empty state's text, by whether the model has an error.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    explicit AudioSectionsState(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QString hintText() const;
    QString emptyText() const;

    // The scroll view's height for the measured content height.
    Q_INVOKABLE static double sectionsHeight(double contentHeight);

signals:
    void changed();

private:
    QPointer<AppModel> model_;
    QPointer<SourceRow> hintRow_;
};

// The quick mute and the end of a solo: shown while an application is under control.
class QuickMix : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool soloActive READ soloActive NOTIFY changed)

public:
    explicit QuickMix(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    bool shown() const;
    bool muted() const;
    bool soloActive() const;

    Q_INVOKABLE void toggleQuickMute();
    Q_INVOKABLE void endSolo();

signals:
    void changed();

private:
    QPointer<AppModel> model_;
};

// Why an application is quieter than its fader says, and the way to the control that does it.
class AttenuationState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY inputsChanged)
    Q_PROPERTY(QString appID READ appID WRITE setAppID NOTIFY inputsChanged)
    // The reason's message, or empty for none.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit AttenuationState(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QString appID() const { return appID_; }
    void setAppID(const QString& id);
    QString text() const { return text_; }

    // Opens the control of the reason there is now.
    Q_INVOKABLE void reveal();

signals:
    void inputsChanged();
    void textChanged();

private:
    void rewire();
    void refresh();

    QPointer<AppModel> model_;
    QString appID_;
    QString text_;
};

// The key of a timed mute and its actions, for the menus that offer "End timed mute", "Mute for
// 15 minutes" and "Mute for 1 hour" (see TimedMuteActions): an application by `appID`, or a
// group by `groupID` (a UUID's text) when that is set.
class TimedMuteTarget : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY changed)
    Q_PROPERTY(QString appID READ appID WRITE setAppID NOTIFY changed)
    Q_PROPERTY(QString groupID READ groupID WRITE setGroupID NOTIFY changed)
    // Whether a timed mute of the target is listed (also one whose end has passed).
    Q_PROPERTY(bool hasTimedMute READ hasTimedMute NOTIFY changed)

public:
    explicit TimedMuteTarget(QObject* parent = nullptr);

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QString appID() const { return appID_; }
    void setAppID(const QString& id);
    QString groupID() const { return groupID_; }
    void setGroupID(const QString& id);
    bool hasTimedMute() const;

    // Mutes the target for that many seconds from now, replacing a timed mute it has.
    Q_INVOKABLE void mute(double seconds);
    Q_INVOKABLE void end();

signals:
    void changed();

private:
    std::optional<AppModel::MuteTarget> target() const;

    QPointer<AppModel> model_;
    QString appID_;
    QString groupID_;
};

// The line that names the application that has just started to sound: "just now" for 2 s
// after the onset, then how long ago, gone 30 s after it. Timed on the model's clock and
// scheduler from the onset, a step each second.
class LatestSoundState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    static constexpr double justNowSeconds = 2;
    static constexpr double shownSeconds = 30;

    explicit LatestSoundState(QObject* parent = nullptr);
    ~LatestSoundState() override;

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    bool shown() const { return !text_.isEmpty(); }
    QString text() const { return text_; }

    // The text for an onset `elapsed` seconds ago (empty from 30 s on).
    static QString textFor(const QString& name, double elapsed);

    // Opens the mixer window on the application.
    Q_INVOKABLE void open();

signals:
    void modelChanged();
    void changed();

private:
    void restart();
    void step();

    QPointer<AppModel> model_;
    QString text_;
    std::shared_ptr<ScheduledWork> next_;
};

}  // namespace tonlark
