#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "core/Json.h"

namespace tonlark {

// The keyboard actions of the listening settings. The raw value (the case name) is the
// action's identity and its key in ListeningSettings::shortcuts.
enum class ListeningAction { volumeDown, volumeUp, muteApp, nextOutput, masterDown, masterUp, masterMute };

// Every action, in the order the hot keys are registered and the shortcut editor lists them.
inline constexpr std::array<ListeningAction, 7> allListeningActions = {
    ListeningAction::volumeDown, ListeningAction::volumeUp,   ListeningAction::muteApp,
    ListeningAction::nextOutput, ListeningAction::masterDown, ListeningAction::masterUp,
    ListeningAction::masterMute,
};

// The user-facing label, e.g. "App volume down".
std::string_view title(ListeningAction action);

template <>
struct JsonEnum<ListeningAction> {
    static constexpr std::array<std::pair<ListeningAction, std::string_view>, 7> cases{{
        {ListeningAction::volumeDown, "volumeDown"},
        {ListeningAction::volumeUp, "volumeUp"},
        {ListeningAction::muteApp, "muteApp"},
        {ListeningAction::nextOutput, "nextOutput"},
        {ListeningAction::masterDown, "masterDown"},
        {ListeningAction::masterUp, "masterUp"},
        {ListeningAction::masterMute, "masterMute"},
    }};
};

}  // namespace tonlark
