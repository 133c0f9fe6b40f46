#pragma once

// What the automation actions stand on: their errors, the saved items they list and the
// resolution of an action's target from a picked item or a typed name. Plain logic over a
// library value; it touches no model and may run on any thread.

#include <QString>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/MixerLibrary.h"
#include "core/Uuid.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/Text.h"

namespace tonlark {

// Why an action could not run; each has the text the user sees.
enum class MixerIntentError {
    mixerUnavailable,  // no running program within the wait
    missingItem,       // the picked item is gone, or the typed name matches nothing
    missingTarget,     // neither a picked item nor a name
    ambiguousName,     // the typed name matches several items
    invalidVolume,     // a percent outside 0 to 100
};

// "Open Tonlark, then run the shortcut again." and the others, localisable.
QString mixerIntentErrorText(MixerIntentError error);

// An action's failure: nothing was changed.
class MixerIntentFailure final : public std::exception {
public:
    explicit MixerIntentFailure(MixerIntentError error);
    MixerIntentError error() const { return error_; }
    QString text() const { return mixerIntentErrorText(error_); }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    MixerIntentError error_;
    std::string what_;
};

// One saved item as the automation lists it: its id (a source identifier, or a group's or
// scene's UUID text) and its saved name.
struct IntentEntity final {
    std::string id;
    std::string name;

    friend bool operator==(const IntentEntity&, const IntentEntity&) = default;
};

enum class IntentEntityKind { group, app, scene };

// Every saved item of the kind, in library order.
std::vector<IntentEntity> allEntities(const MixerLibrary& library, IntentEntityKind kind);
// For each requested id in the order given, the first item with that id; unknown ids are
// skipped.
std::vector<IntentEntity> entitiesFor(const std::vector<IntentEntity>& all, const std::vector<std::string>& ids);
// The items whose names contain the text (trimmed, ignoring case), in library order; all of
// them for a blank text.
std::vector<IntentEntity> entitiesMatching(const std::vector<IntentEntity>& all, std::string_view text);

// The resolution of an action's target. A picked item wins: the first item with its id, or
// missingItem. Otherwise the typed name, trimmed, must be non-empty (missingTarget) and equal,
// ignoring case, the saved name of exactly one item (several: ambiguousName; none:
// missingItem). Saved names are compared as they are, untrimmed.
template <class Item, class ID, class IDOf, class NameOf>
const Item& resolveTarget(const std::vector<Item>& items, const std::optional<ID>& pickedID,
                          const std::optional<std::string>& typedName, IDOf idOf, NameOf nameOf) {
    if (pickedID) {
        for (const Item& item : items) {
            if (idOf(item) == *pickedID) return item;
        }
        throw MixerIntentFailure(MixerIntentError::missingItem);
    }
    const std::string name = text::trimmed(typedName.value_or(std::string()));
    if (name.empty()) throw MixerIntentFailure(MixerIntentError::missingTarget);
    const Item* found = nullptr;
    for (const Item& item : items) {
        if (!text::equalsIgnoringCase(nameOf(item), name)) continue;
        if (found) throw MixerIntentFailure(MixerIntentError::ambiguousName);
        found = &item;
    }
    if (!found) throw MixerIntentFailure(MixerIntentError::missingItem);
    return *found;
}

// A remembered application, picked by its source identifier or named.
const MixerApp& resolveSavedApp(const std::vector<MixerApp>& apps, const std::optional<std::string>& pickedID,
                                const std::optional<std::string>& typedName);

// A group or scene, picked by its UUID or named; `nameOf` reads an item's name.
template <class Item, class NameOf>
const Item& resolveSavedItem(const std::vector<Item>& items, const std::optional<Uuid>& pickedID,
                             const std::optional<std::string>& typedName, NameOf nameOf) {
    return resolveTarget(items, pickedID, typedName, [](const Item& item) { return item.id; }, nameOf);
}

// A picked group's or scene's id as text: none for an absent or empty text; a text that is no
// UUID names no saved item (missingItem).
std::optional<Uuid> pickedUuid(const std::optional<std::string>& text);

// A user-defaults database seen through a window that only reads: writes and removals are
// dropped, so whoever reads the library this way can never change the file it comes from.
class ReadOnlyUserDefaults final : public UserDefaults {
public:
    explicit ReadOnlyUserDefaults(const UserDefaults& defaults) : defaults_(defaults) {}
    std::optional<Value> object(const std::string& key) const override { return defaults_.object(key); }
    void setObject(const std::string&, Value) override {}
    void remove(const std::string&) override {}

private:
    const UserDefaults& defaults_;
};

// The library stored in the database (read only), or an empty one.
MixerLibrary storedMixerLibrary(const UserDefaults& defaults);

}  // namespace tonlark
