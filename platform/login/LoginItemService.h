#pragma once

#include <stdexcept>
#include <string>

namespace tonlark {

// Registration of this program as an item that starts when the user logs in.
//
// Status values: notRegistered (no item), enabled (the item starts the program at login),
// requiresApproval (registered, but the user has to allow it in the desktop's settings) and
// notFound (the service cannot find the program to register).
//
// Main thread. `registerItem` and `unregisterItem` throw LoginItemError with a text the user
// can read when the change cannot be made. An item the user switched off in the desktop's own
// settings reads as requiresApproval; registering leaves it switched off unless the user asked
// for it in this program (`byUser`).
enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

class LoginItemError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    virtual LoginItemStatus status() const = 0;
    virtual void registerItem(bool byUser) = 0;
    virtual void unregisterItem() = 0;
    // Shows the place in the desktop's settings where the user allows login items.
    virtual void openSystemSettingsLoginItems() = 0;
};

}  // namespace tonlark
