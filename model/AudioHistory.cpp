#include "model/AudioHistory.h"

#include <algorithm>

#include "library/Observable.h"

namespace tonlark {

AudioHistory::AudioHistory(UserDefaults& defaults, bool recordsHistory, const Clock& clock, QObject* parent)
    : QObject(parent), store_(defaults), recordsHistory_(recordsHistory), clock_(clock) {
    enabled_ = store_.isEnabled();
    if (!recordsHistory_) return;
    history_ = store_.load(clock_.now());
    entries_ = history_.entries;
    // A pruned list replaces the stored one at every launch; with saving off nothing stored
    // survives the launch.
    store_.save(history_);
    if (!enabled_) store_.clear();
}

void AudioHistory::record(const Uuid& token, std::string_view name, std::string_view detail, Date at,
                          bool force) {
    if (!recordsHistory_ || !enabled_) return;
    if (!force) {
        const auto last = lastWrite_.find(token);
        // A sound time before the last write means the clock went back: that is no throttle,
        // or nothing would be recorded until the clock caught up again.
        if (last != lastWrite_.end()) {
            const double gap = at.secondsSince(last->second);
            if (gap >= 0 && gap < writeInterval) return;
        }
    }
    history_.record(RecentAudioEvent(token, name, detail, at), clock_.now());
    // An ignored entry leaves no memory: pruning drops the token again when it has no entry.
    lastWrite_[token] = at;
    pruneLastWrite();
    publishEntries();
    store_.save(history_);
}

void AudioHistory::refresh() {
    history_.prune(clock_.now());
    publishEntries();
    pruneLastWrite();
    // A model that does not record never writes, so it cannot replace a stored history with its
    // own empty one.
    if (recordsHistory_) store_.save(history_);
}

void AudioHistory::setEnabled(bool enabled) {
    assignAndNotify(*this, enabled_, enabled, &AudioHistory::enabledUpdated);
    store_.setEnabled(enabled);
    if (!enabled) clear();
}

void AudioHistory::clear() {
    history_.clear();
    publishEntries();
    lastWrite_.clear();
    store_.clear();
}

void AudioHistory::publishEntries() {
    assignAndNotify(*this, entries_, history_.entries, &AudioHistory::entriesUpdated);
}

void AudioHistory::pruneLastWrite() {
    std::erase_if(lastWrite_, [this](const auto& item) {
        return std::none_of(history_.entries.begin(), history_.entries.end(),
                            [&](const RecentAudioEvent& e) { return e.id == item.first; });
    });
}

}  // namespace tonlark
