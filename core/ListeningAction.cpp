/*
 * Maps each listening action to its label; the views refer to string literals, so they stay valid
 * for the whole run.
 */
#include "core/ListeningAction.h"

namespace tonlark {

std::string_view title(ListeningAction action) {
    switch (action) {
        case ListeningAction::volumeDown:
            return "App volume down";
        case ListeningAction::volumeUp:
            return "App volume up";
        case ListeningAction::muteApp:
            return "Mute/unmute app";
        case ListeningAction::nextOutput:
            return "Next output device";
        case ListeningAction::masterDown:
            return "Software master volume down";
        case ListeningAction::masterUp:
            return "Software master volume up";
        case ListeningAction::masterMute:
            return "Mute/unmute software master";
    }
    // Reached only by a value outside the enumeration, which gets an empty label.
    return {};
}

}  // namespace tonlark
