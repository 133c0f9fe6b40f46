/*
 * Keeps observers by weak reference while the token from observe() owns them: dropping it ends the
 * observation, and post() clears expired entries before it calls handlers.
 */
#include "platform/power/PowerNotifications.h"

#include <algorithm>

namespace tonlark {

PowerNotifications::Token ManualPowerNotifications::observe(Event event, std::function<void()> handler) {
    auto observer = std::make_shared<Observer>(Observer{event, std::move(handler)});
    observers_.push_back(observer);
    return observer;
}

void ManualPowerNotifications::post(Event event) {
    std::erase_if(observers_, [](const auto& w) { return w.expired(); });
    const auto snapshot = observers_;  // a handler may observe or drop observations
    for (const auto& weak : snapshot) {
        // The lock keeps the observer alive during its own handler, even if that handler drops the
        // token.
        if (auto observer = weak.lock(); observer && observer->event == event) observer->handler();
    }
}

std::size_t ManualPowerNotifications::observerCount() const {
    return static_cast<std::size_t>(
        std::count_if(observers_.begin(), observers_.end(), [](const auto& w) { return !w.expired(); }));
}

}  // namespace tonlark
