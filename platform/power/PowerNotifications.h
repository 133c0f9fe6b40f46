#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace tonlark {

// The desktop's notices that the computer is about to sleep and has woken. Handlers run on the
// main thread. An observation lasts as long as its token; dropping the token removes it.
class PowerNotifications {
public:
    enum class Event { willSleep, didWake };
    using Token = std::shared_ptr<void>;

    virtual ~PowerNotifications() = default;
    virtual Token observe(Event event, std::function<void()> handler) = 0;
};

// Notices that arrive only when told to: for tests, and for desktops that send none.
class ManualPowerNotifications final : public PowerNotifications {
public:
    Token observe(Event event, std::function<void()> handler) override;
    // Runs the handlers of the event that are still observed, in order of observation.
    void post(Event event);
    // Observations whose token is still held.
    std::size_t observerCount() const;

private:
    struct Observer final {
        Event event;
        std::function<void()> handler;
    };
    std::vector<std::weak_ptr<Observer>> observers_;
};

}  // namespace tonlark
