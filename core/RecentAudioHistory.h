#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"
#include "core/Uuid.h"
#include "platform/clock/Date.h"
#include "platform/defaults/UserDefaults.h"

namespace tonlark {

// One entry of the recent-audio history; its identity is `id`.
struct RecentAudioEvent final {
    static constexpr std::size_t nameLimit = 256;    // user-perceived characters
    static constexpr std::size_t detailLimit = 512;  // user-perceived characters

    Uuid id;  // the history token of the source it stands for
    std::string name;
    std::string detail;
    Date lastSound;  // when the source last sounded

    RecentAudioEvent() = default;
    // Keeps the first 256 characters of the name and the first 512 of the detail, never
    // cutting a character in two.
    RecentAudioEvent(Uuid id, std::string_view name, std::string_view detail, Date lastSound);

    friend bool operator==(const RecentAudioEvent&, const RecentAudioEvent&) = default;
};

// Which sources made sound lately: newest first, at most 100 entries, none 24 hours old.
struct RecentAudioHistory final {
    static constexpr double retentionWindow = 86'400;  // seconds
    static constexpr std::size_t entryLimit = 100;

    std::vector<RecentAudioEvent> entries;

    // Drops entries dated after now or 24 hours or more before it, sorts newest first (stable:
    // equal dates keep their order) and keeps the newest 100.
    void prune(Date now);
    // Replaces the entry with the same id and prunes; an entry outside the window is ignored,
    // leaving the list as it was.
    void record(const RecentAudioEvent& entry, Date now);
    void clear() { entries.clear(); }

    friend bool operator==(const RecentAudioHistory&, const RecentAudioHistory&) = default;
};

// Keeps the history as JSON under "recentAudioHistory.v1", only while the Boolean under
// "recentAudioHistoryEnabled.v1" is on (absent means off).
class RecentAudioHistoryStore final {
public:
    static constexpr std::string_view historyKey = "recentAudioHistory.v1";
    static constexpr std::string_view flagKey = "recentAudioHistoryEnabled.v1";

    explicit RecentAudioHistoryStore(UserDefaults& defaults) : defaults_(defaults) {}

    // A stored Boolean; anything else reads as off.
    bool isEnabled() const;
    void setEnabled(bool enabled);

    // The stored history pruned to now; empty while saving is off or nothing usable is stored.
    RecentAudioHistory load(Date now) const;
    // Writes the history while saving is on; a value that cannot be encoded is not written. A
    // stored value that does not decode is kept under the key + ".unreadable" before it is
    // first replaced.
    void save(const RecentAudioHistory& history);
    // Removes the stored history, and any copy of an unreadable one; the flag stays.
    void clear();

private:
    UserDefaults& defaults_;
};

template <>
struct JsonCodec<RecentAudioEvent> {
    static OrderedJson encode(const RecentAudioEvent& e);
    static RecentAudioEvent decode(const Json& j);
};
template <>
struct JsonCodec<RecentAudioHistory> {
    static OrderedJson encode(const RecentAudioHistory& h);
    static RecentAudioHistory decode(const Json& j);
};

}  // namespace tonlark
