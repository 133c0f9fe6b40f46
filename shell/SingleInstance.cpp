/*
 * Decides whether this start becomes the program or hands over to one already running. Only a name
 * that is already taken leads to a reopen request; with no bus, or a name that cannot be claimed
 * for another reason, this start runs anyway after telling the user.
 */
#include "shell/SingleInstance.h"

#include "platform/bus/ApplicationBus.h"

namespace tonlark {

SingleInstance::Outcome SingleInstance::claim(ApplicationBus& bus, QObject& application,
                                              const std::function<void(ApplicationBus&)>& offerObjects,
                                              const std::function<void(const std::string&)>& say) {
    if (!bus.connected()) {
        say("no session bus; a second start will not find this one.");
        return Outcome::first;
    }
    bus.registerObject(QString::fromLatin1(BusNames::applicationPath), &application);
    if (offerObjects) offerObjects(bus);
    switch (bus.claim()) {
    case ApplicationBus::Claim::owner:
        return Outcome::first;
    case ApplicationBus::Claim::running:
        // The error text is read only after the request has failed, so it describes that failure.
        if (bus.reopenRunning()) return Outcome::reopened;
        say("Tonlark is already running but did not answer: " + bus.error().toStdString());
        return Outcome::unreachable;
    case ApplicationBus::Claim::unavailable:
        break;
    }
    say("could not take the name " + std::string(BusNames::service) + " on the session bus (" +
        bus.error().toStdString() + "); a second start will not find this one.");
    return Outcome::first;
}

}  // namespace tonlark
