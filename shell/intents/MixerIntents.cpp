/*
 * Turns a library value into lists of ids and names, narrows those lists, and resolves the target
 * of an action. The narrowing functions work on a list such as allEntities returns and keep no
 * state. Failures travel as a MixerIntentFailure, whose kind selects the translated text.
 */
#include "shell/intents/MixerIntents.h"

#include <QCoreApplication>

namespace tonlark {

QString mixerIntentErrorText(MixerIntentError error) {
    switch (error) {
        case MixerIntentError::mixerUnavailable:
            return QCoreApplication::translate("MixerIntents", "Open Tonlark, then run the shortcut again.");
        case MixerIntentError::missingItem:
            return QCoreApplication::translate("MixerIntents", "This item is no longer saved in Tonlark.");
        case MixerIntentError::missingTarget:
            return QCoreApplication::translate("MixerIntents", "Choose a saved item or enter its exact name.");
        case MixerIntentError::ambiguousName:
            return QCoreApplication::translate(
                "MixerIntents", "Several items in Tonlark have that name. Choose the item in the picker.");
        case MixerIntentError::invalidVolume:
            return QCoreApplication::translate("MixerIntents", "Choose a volume between 0 and 100 percent.");
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return {};
}

// The text is kept as a member because what() returns a pointer into it, which must stay valid as
// long as the exception.
MixerIntentFailure::MixerIntentFailure(MixerIntentError error)
    : error_(error), what_(mixerIntentErrorText(error).toStdString()) {}

std::vector<IntentEntity> allEntities(const MixerLibrary& library, IntentEntityKind kind) {
    std::vector<IntentEntity> entities;
    switch (kind) {
        case IntentEntityKind::group:
            for (const AppGroup& group : library.groups) entities.push_back({group.id.text(), group.name});
            break;
        case IntentEntityKind::app:
            for (const MixerApp& app : library.apps) entities.push_back({app.id, app.name});
            break;
        case IntentEntityKind::scene:
            for (const AudioScene& scene : library.scenes) entities.push_back({scene.id.text(), scene.name});
            break;
    }
    return entities;
}

std::vector<IntentEntity> entitiesFor(const std::vector<IntentEntity>& all, const std::vector<std::string>& ids) {
    std::vector<IntentEntity> found;
    // The requested ids lead, so a repeated id repeats its item: asking for b, x, b among a and b
    // gives b, b.
    for (const std::string& id : ids) {
        for (const IntentEntity& entity : all) {
            if (entity.id != id) continue;
            found.push_back(entity);
            break;
        }
    }
    return found;
}

std::vector<IntentEntity> entitiesMatching(const std::vector<IntentEntity>& all, std::string_view text) {
    // A name before :: is looked up among namespaces and types, so the parameter called text does
    // not hide the namespace.
    const std::string needle = text::trimmed(text);
    if (needle.empty()) return all;
    std::vector<IntentEntity> found;
    for (const IntentEntity& entity : all) {
        if (text::containsIgnoringCase(entity.name, needle)) found.push_back(entity);
    }
    return found;
}

const MixerApp& resolveSavedApp(const std::vector<MixerApp>& apps, const std::optional<std::string>& pickedID,
                                const std::optional<std::string>& typedName) {
    // The result refers into `apps`; copy it before changing that list.
    return resolveTarget(
        apps, pickedID, typedName, [](const MixerApp& app) -> const std::string& { return app.id; },
        [](const MixerApp& app) -> const std::string& { return app.name; });
}

std::optional<Uuid> pickedUuid(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    const auto id = Uuid::parse(*text);
    // Throwing instead of returning none keeps a malformed id from falling through to the typed
    // name and hitting another item.
    if (!id) throw MixerIntentFailure(MixerIntentError::missingItem);
    return id;
}

MixerLibrary storedMixerLibrary(const UserDefaults& defaults) {
    // The store gets the read-only window, so anything it might write while loading is dropped.
    ReadOnlyUserDefaults readOnly(defaults);
    return MixerLibraryStore(readOnly).load();
}

}  // namespace tonlark
