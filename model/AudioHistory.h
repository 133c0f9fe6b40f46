#pragma once

#include <QObject>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/RecentAudioHistory.h"
#include "core/Uuid.h"
#include "platform/clock/Clock.h"
#include "platform/clock/Date.h"
#include "platform/defaults/UserDefaults.h"

namespace tonlark {

// The observable recent-audio history: which sources made sound in the last 24 hours, kept on
// this machine only while the user has saving switched on. The monitoring tick records every
// sounding source into it, at most once every 5 seconds per source; the history screen shows
// `entries`, switches saving and clears it. Main thread only.
//
// Observation (see library/Observable.h): `entries` and `enabled` notify through their own
// `...Updated()` signals, only when the value changes.
class AudioHistory final : public QObject {
    Q_OBJECT
    Q_PROPERTY(Entries entries READ entries NOTIFY entriesUpdated)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledUpdated)

public:
    using Entries = std::vector<RecentAudioEvent>;

    // The least time, by the recorded sound times, between two unforced writes of one source.
    static constexpr double writeInterval = 5;  // seconds

    // Reads the saving switch from `defaults`. A model that records loads the stored history
    // pruned to now and writes it back (or removes it when saving is off); one that does not
    // record starts empty and leaves the stored history alone. `defaults` and `clock` must
    // outlive the model.
    AudioHistory(UserDefaults& defaults, bool recordsHistory, const Clock& clock, QObject* parent = nullptr);

    // Newest first; a copy of the working list after its last change.
    const Entries& entries() const { return entries_; }
    bool enabled() const { return enabled_; }
    bool recordsHistory() const { return recordsHistory_; }
    // The clock the history prunes by (the screens measure the entries' ages with it).
    const Clock& clock() const { return clock_; }
    // For each source token, the sound time of its last write (the throttle's memory); keys are
    // always among the entries' ids.
    const std::unordered_map<Uuid, Date>& lastWrite() const { return lastWrite_; }

    // Records that the source `token` sounded at `at`, replacing its previous entry, and saves the
    // list. Ignored unless this model records and saving is on; unless forced, ignored when the
    // token's last write was less than 5 seconds before `at` (a last write after `at`, the clock
    // having gone back, does not hold it back). An entry dated in the future or 24 hours or more ago leaves
    // the list as it was.
    void record(const Uuid& token, std::string_view name, std::string_view detail, Date at,
                bool force = false);
    // Prunes the list to now and saves it; called when the history is opened.
    Q_INVOKABLE void refresh();
    // Switches saving on or off; switching off clears the list, the throttle and the stored list.
    Q_INVOKABLE void setEnabled(bool enabled);
    // Empties the list and the throttle memory and removes the stored list; the switch stays.
    Q_INVOKABLE void clear();

signals:
    void entriesUpdated();
    void enabledUpdated();

private:
    void publishEntries();
    // Keeps the throttle memory only for tokens that still have an entry.
    void pruneLastWrite();

    Entries entries_;
    bool enabled_ = false;
    RecentAudioHistoryStore store_;
    RecentAudioHistory history_;
    std::unordered_map<Uuid, Date> lastWrite_;
    bool recordsHistory_;
    const Clock& clock_;
};

}  // namespace tonlark
