/*
 * Maintains a bounded list of the sources that lately made sound and stores it as JSON in the user
 * defaults. Recording replaces an entry by id and then prunes; loading prunes again, because
 * entries may have aged since they were saved. Loading and saving do nothing while the stored flag
 * is off, whereas clearing works either way.
 */
#include "core/RecentAudioHistory.h"

#include <algorithm>

#include "core/StoredJson.h"
#include "platform/text/Text.h"

namespace tonlark {

namespace {

bool isWithinWindow(Date lastSound, Date now) {
    // An entry 86,399 seconds old is inside the window; one of exactly 86,400 is outside.
    return lastSound <= now && now.secondsSince(lastSound) < RecentAudioHistory::retentionWindow;
}

}  // namespace

RecentAudioEvent::RecentAudioEvent(Uuid id, std::string_view name, std::string_view detail, Date lastSound)
    : id(id),
      name(text::graphemePrefix(name, nameLimit)),
      detail(text::graphemePrefix(detail, detailLimit)),
      lastSound(lastSound) {}

void RecentAudioHistory::prune(Date now) {
    std::erase_if(entries, [&](const RecentAudioEvent& e) { return !isWithinWindow(e.lastSound, now); });
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const RecentAudioEvent& a, const RecentAudioEvent& b) { return a.lastSound > b.lastSound; });
    // The cut must follow the sort, so that it is the oldest entries that go.
    if (entries.size() > entryLimit) entries.resize(entryLimit);
}

void RecentAudioHistory::record(const RecentAudioEvent& entry, Date now) {
    // Tested before the erase, so that a rejected event cannot remove the entry already held under
    // its id.
    if (!isWithinWindow(entry.lastSound, now)) return;
    std::erase_if(entries, [&](const RecentAudioEvent& e) { return e.id == entry.id; });
    // Appended last, so the stable sort places it after existing entries of the same date.
    entries.push_back(entry);
    prune(now);
}

bool RecentAudioHistoryStore::isEnabled() const {
    return defaults_.boolean(std::string(flagKey)).value_or(false);
}

void RecentAudioHistoryStore::setEnabled(bool enabled) { defaults_.setBool(std::string(flagKey), enabled); }

RecentAudioHistory RecentAudioHistoryStore::load(Date now) const {
    if (!isEnabled()) return {};
    auto history =
        readStoredJson<RecentAudioHistory>(defaults_, std::string(historyKey)).value_or(RecentAudioHistory{});
    history.prune(now);
    return history;
}

void RecentAudioHistoryStore::save(const RecentAudioHistory& history) {
    if (!isEnabled()) return;
    writeStoredJson(defaults_, std::string(historyKey), history);
}

void RecentAudioHistoryStore::clear() {
    // The user asked for the history to be gone: no copy of it is kept.
    defaults_.remove(std::string(historyKey));
    defaults_.remove(unreadableKey(std::string(historyKey)));
}

OrderedJson JsonCodec<RecentAudioEvent>::encode(const RecentAudioEvent& e) {
    return JsonWriter()
        .field("id", e.id)
        .field("name", e.name)
        .field("detail", e.detail)
        .field("lastSound", e.lastSound)
        .take();
}

RecentAudioEvent JsonCodec<RecentAudioEvent>::decode(const Json& j) {
    const JsonReader r(j);
    RecentAudioEvent e;
    // The fields are set directly and not through the shortening constructor, so stored texts are
    // taken at the length they have.
    e.id = r.required<Uuid>("id");
    e.name = r.required<std::string>("name");
    e.detail = r.required<std::string>("detail");
    e.lastSound = r.required<Date>("lastSound");
    return e;
}

OrderedJson JsonCodec<RecentAudioHistory>::encode(const RecentAudioHistory& h) {
    return JsonWriter().field("entries", h.entries).take();
}

RecentAudioHistory JsonCodec<RecentAudioHistory>::decode(const Json& j) {
    // Order, age and count are not checked while decoding; load does that by pruning.
    return RecentAudioHistory{JsonReader(j).required<std::vector<RecentAudioEvent>>("entries")};
}

}  // namespace tonlark
