/*
 * Checks the rules by which a shortcut's input finds a saved item, and the lists offered for
 * picking one. An item can be given by identifier or by typed name, and a given identifier decides
 * alone. Typed names are trimmed and must match one saved name in full apart from case, while the
 * search in the lists accepts part of a name. Resolving reports its refusals by throwing, which
 * the helpers turn into comparable outcomes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/defaults/MemoryUserDefaults.h"
#include "shell/intents/MixerIntents.h"

namespace tonlark {
namespace {

using Error = MixerIntentError;

// What resolving gives: the index of the item, or the error.
struct Outcome {
    int index = -1;
    std::optional<Error> error;
    // Lets a whole outcome be compared in one expectation, the index together with the error.
    friend bool operator==(const Outcome&, const Outcome&) = default;
};
// Used by GoogleTest to print an outcome when an expectation fails. The error appears as its enum
// number.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return o.error ? os << "error " << static_cast<int>(*o.error) : os << "item " << o.index;
}

template <class Item>
Outcome outcome(const std::vector<Item>& items, const std::function<const Item&()>& resolve) {
    try {
        const Item& item = resolve();
        // Works out the index from the item's address, so the resolver has to return a reference
        // into items. A copy would give a meaningless number.
        return {static_cast<int>(&item - items.data()), std::nullopt};
    } catch (const MixerIntentFailure& failure) {
        return {-1, failure.error()};
    }
}

Outcome item(int index) { return {index, std::nullopt}; }
Outcome failed(Error error) { return {-1, error}; }

class SavedItems : public ::testing::Test {
protected:
    SavedItems() {
        // Two names differ only in case and one ends in a space, for the ambiguous and the
        // untrimmed cases below.
        for (const char* name : {"Music", "music", "Voice", "Games "}) groups.push_back(AppGroup::named(name));
        apps = {{"com.example.a", "Player"}, {"com.example.b", "Player"}, {"com.example.c", "Radio"}};
    }
    Outcome group(const std::optional<Uuid>& id, const std::optional<std::string>& name) {
        // The item type is named because it cannot be deduced from a lambda passed as a
        // std::function.
        return outcome<AppGroup>(groups, [&]() -> const AppGroup& {
            return resolveSavedItem(groups, id, name, [](const AppGroup& g) -> const std::string& { return g.name; });
        });
    }
    Outcome app(const std::optional<std::string>& id, const std::optional<std::string>& name) {
        return outcome<MixerApp>(apps, [&]() -> const MixerApp& { return resolveSavedApp(apps, id, name); });
    }

    std::vector<AppGroup> groups;
    std::vector<MixerApp> apps;
};

TEST_F(SavedItems, ATypedNameIsTrimmedAndComparedIgnoringCaseAgainstTheSavedName) {
    struct Case {
        std::optional<std::string> name;
        Outcome expected;
    };
    const Case cases[] = {
        {"  voice\n", item(2)},
        {"VOICE", item(2)},
        {"music", failed(Error::ambiguousName)},  // Music and music
        {"Games", failed(Error::missingItem)},    // saved as "Games " and compared untrimmed
        {"Drums", failed(Error::missingItem)},
        {" \t\n", failed(Error::missingTarget)},
        {"", failed(Error::missingTarget)},
        {std::nullopt, failed(Error::missingTarget)},
    };
    for (const Case& c : cases) {
        // Names the case in the failure message, since all of them fail on the same line.
        SCOPED_TRACE(c.name.value_or("(none)"));
        EXPECT_EQ(group(std::nullopt, c.name), c.expected);
    }
}

TEST_F(SavedItems, APickedItemWinsOverTheTypedNameEvenWhenItIsGone) {
    // The typed name alone would be ambiguous between items 0 and 1. The identifier settles it.
    EXPECT_EQ(group(groups[1].id, "music"), item(1));  // picking resolves what typing cannot
    EXPECT_EQ(group(groups[0].id, "Voice"), item(0));
    EXPECT_EQ(group(Uuid::random(), "Voice"), failed(Error::missingItem));

    // Two applications of the same name: typed it is ambiguous, picked by identifier it works.
    EXPECT_EQ(app(std::nullopt, "player"), failed(Error::ambiguousName));
    EXPECT_EQ(app("com.example.b", std::nullopt), item(1));
    // Radio exists, but the unknown identifier is not replaced by the name.
    EXPECT_EQ(app("com.example.gone", "Radio"), failed(Error::missingItem));
    EXPECT_EQ(app(std::nullopt, " radio "), item(2));
}

TEST_F(SavedItems, APickedIdThatIsNoUuidNamesNoSavedItem) {
    EXPECT_EQ(pickedUuid(std::nullopt), std::nullopt);
    // An empty identifier counts as nothing picked, so the typed name can still be used. Only text
    // that is present and no UUID is an error.
    EXPECT_EQ(pickedUuid(std::string()), std::nullopt);
    EXPECT_EQ(pickedUuid(groups[0].id.text()), groups[0].id);
    try {
        pickedUuid(std::string("not-an-id"));
        // Reached only if nothing was thrown. Without it the test would pass with no check made.
        ADD_FAILURE() << "no error";
    } catch (const MixerIntentFailure& failure) {
        EXPECT_EQ(failure.error(), Error::missingItem);
        EXPECT_EQ(failure.text(), "This item is no longer saved in Tonlark.");
    }
}

TEST(MixerIntentErrors, EachHasItsText) {
    EXPECT_EQ(mixerIntentErrorText(Error::mixerUnavailable), "Open Tonlark, then run the shortcut again.");
    EXPECT_EQ(mixerIntentErrorText(Error::missingItem), "This item is no longer saved in Tonlark.");
    EXPECT_EQ(mixerIntentErrorText(Error::missingTarget), "Choose a saved item or enter its exact name.");
    EXPECT_EQ(mixerIntentErrorText(Error::ambiguousName),
              "Several items in Tonlark have that name. Choose the item in the picker.");
    EXPECT_EQ(mixerIntentErrorText(Error::invalidVolume), "Choose a volume between 0 and 100 percent.");
}

class Queries : public ::testing::Test {
protected:
    Queries() {
        // Apps carry their own identifier, whereas groups and scenes get a UUID, which the lists
        // show as text.
        library.apps = {{"com.example.a", "Player"}, {"com.example.b", "Radio"}};
        library.groups = {AppGroup::named("Music "), AppGroup::named("Voice")};
        library.scenes = {AudioScene::make("Evening", {}, {}), AudioScene::make("Late music", {}, {})};
    }
    static std::vector<std::string> names(const std::vector<IntentEntity>& entities) {
        std::vector<std::string> out;
        for (const auto& e : entities) out.push_back(e.name);
        return out;
    }
    using Names = std::vector<std::string>;
    MixerLibrary library;
};

TEST_F(Queries, EveryKindListsItsItemsInLibraryOrder) {
    EXPECT_EQ(allEntities(library, IntentEntityKind::app),
              (std::vector<IntentEntity>{{"com.example.a", "Player"}, {"com.example.b", "Radio"}}));
    EXPECT_EQ(allEntities(library, IntentEntityKind::group),
              (std::vector<IntentEntity>{{library.groups[0].id.text(), "Music "}, {library.groups[1].id.text(), "Voice"}}));
    EXPECT_EQ(names(allEntities(library, IntentEntityKind::scene)), (Names{"Evening", "Late music"}));
    EXPECT_TRUE(allEntities(MixerLibrary{}, IntentEntityKind::scene).empty());
}

TEST_F(Queries, ByIdsKeepsTheRequestedOrderAndDropsUnknownIds) {
    const auto all = allEntities(library, IntentEntityKind::app);
    // The unknown identifier in the middle is left out without a gap or an error, and Radio stays
    // ahead of Player although the library has them the other way round.
    EXPECT_EQ(names(entitiesFor(all, {"com.example.b", "com.example.gone", "com.example.a"})),
              (Names{"Radio", "Player"}));
    EXPECT_TRUE(entitiesFor(all, {}).empty());
}

TEST_F(Queries, MatchingTrimsTheTextAndSearchesNamesIgnoringCase) {
    const auto groups = allEntities(library, IntentEntityKind::group);
    const auto scenes = allEntities(library, IntentEntityKind::scene);
    EXPECT_EQ(names(entitiesMatching(groups, "Music")), (Names{"Music "}));  // listed although typing misses it
    // The text is trimmed to MUSIC and found inside "Late music", so a match need not start at the
    // beginning of the name.
    EXPECT_EQ(names(entitiesMatching(scenes, " MUSIC ")), (Names{"Late music"}));
    EXPECT_EQ(names(entitiesMatching(scenes, "e")), (Names{"Evening", "Late music"}));
    // Text that is blank after trimming filters nothing, so the full list comes back.
    EXPECT_EQ(names(entitiesMatching(scenes, "   ")), (Names{"Evening", "Late music"}));
    EXPECT_TRUE(entitiesMatching(scenes, "drums").empty());
}

TEST(StoredLibrary, IsReadWithoutEverWritingTheDatabase) {
    MemoryUserDefaults defaults;
    MixerLibrary library;
    library.rememberApp("com.example.a", "Player");
    MixerLibraryStore(defaults).save(library);
    const int writes = defaults.writeCount();
    EXPECT_EQ(storedMixerLibrary(defaults), library);

    // Puts text that cannot be parsed under the library's key. This is a write too, so the count
    // is taken again afterwards.
    defaults.setData(std::string(MixerLibraryStore::key), std::string("{not json"));
    const int before = defaults.writeCount();
    // Unreadable data reads as an empty library rather than as an error.
    EXPECT_EQ(storedMixerLibrary(defaults), MixerLibrary{});
    EXPECT_EQ(defaults.writeCount(), before);
    EXPECT_GT(before, writes);
    // Reading must not set the unreadable text aside under a second key either, since that would
    // be a write.
    EXPECT_FALSE(defaults.hasObject(std::string(MixerLibraryStore::key) + ".unreadable"));
}

}  // namespace
}  // namespace tonlark
